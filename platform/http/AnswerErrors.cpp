/*
 * Turns the boost error codes of a failed answer read into the client's exceptions, each with a
 * translated message that names the server or the proxy. RaiseReadError tests the code in a fixed
 * order: too slow, stalled, closed by the peer, an HTTP parser error, a TLS failure, and last a
 * plain socket error. RaiseBodyError handles closes that land inside a body and says how far the
 * body came; it hands every other failure to RaiseReadError. Texts are marked with N_ where they
 * are written and passed through _ only when the exception is built.
 */
#include "platform/http/AnswerErrors.h"

#include <boost/asio/error.hpp>
#include <boost/beast/http/error.hpp>

#include "platform/base/Exception.h"
#include "platform/base/SysUtils.h"
#include "platform/base/Translate.h"
#include "platform/http/SocketError.h"
#include "platform/http/StallGuard.h"
#include "platform/http/TlsChannel.h"

namespace setup {
namespace {

namespace http = boost::beast::http;

struct Reason {
  http::error error;
  const char* text;
};

// Several parser errors share one text, as bad_status and bad_reason do; an HTTP parser error
// missing from this table is reported as "unreadable data".
constexpr Reason kReasons[] = {
    {http::error::header_limit, N_("header section too large")},
    {http::error::buffer_overflow, N_("chunk line or trailer too long")},
    {http::error::bad_line_ending, N_("line does not end in CR LF")},
    {http::error::bad_version, N_("unknown protocol version")},
    {http::error::bad_status, N_("bad status line")},
    {http::error::bad_reason, N_("bad status line")},
    {http::error::bad_field, N_("bad header name")},
    {http::error::bad_value, N_("bad header value")},
    {http::error::bad_obs_fold, N_("bad header value")},
    {http::error::bad_content_length, N_("bad Content-Length")},
    {http::error::multiple_content_length, N_("Content-Length values disagree")},
    {http::error::bad_transfer_encoding, N_("bad Transfer-Encoding")},
    {http::error::bad_chunk, N_("bad chunk size")},
    {http::error::bad_chunk_extension, N_("bad chunk extension")},
};

}  // namespace

// The reason is translated here, so callers pass it untranslated, as the N_ text it was marked
// with.
void RaiseMalformedAnswer(const char* reason, Peer from) {
  throw EIdException(Format(from == Peer::kProxy ? _(N_("Malformed answer from the proxy: %s"))
                                                 : _(N_("Malformed answer from the server: %s")),
                            _(reason)));
}

// TLS's truncation code counts as a close too, so a secure connection ended without its closing
// notice is handled like a plain end of stream.
bool IsClosedByPeer(const boost::system::error_code& ec) {
  return ec == boost::asio::error::eof || ec == http::error::end_of_stream ||
         ec == http::error::partial_message || ec == TlsTruncatedError();
}

void RaiseReadError(const boost::system::error_code& ec, Peer from) {
  // The stall checks run before the close check, so a read given up by the stall guard gets its
  // own message.
  if (ec == SlowError()) {
    throw EIdException(from == Peer::kProxy
                           ? _(N_("The proxy sends too slowly; the download was given up."))
                           : _(N_("The server sends too slowly; the download was given up.")));
  }
  if (ec == StalledError()) {
    throw EIdException(from == Peer::kProxy
                           ? _(N_("The proxy stopped sending; the download was given up."))
                           : _(N_("The server stopped sending; the download was given up.")));
  }
  if (IsClosedByPeer(ec)) {
    // Only the server's own close of a request's answer keeps the platform's old text.
    if (from == Peer::kProxy) {
      throw EIdConnClosedGracefully(
          _(N_("The proxy closed the connection before the tunnel to the server was open.")));
    }
    throw EIdConnClosedGracefully(_(N_("Connection Closed Gracefully.")));
  }
  // Any value of the Beast HTTP error enum yields that enum's category; bad_version merely
  // supplies one, so this branch takes every parser error.
  if (ec.category() == http::make_error_code(http::error::bad_version).category()) {
    for (const auto& reason : kReasons) {
      // RaiseMalformedAnswer never returns, so the first matching entry ends the loop.
      if (ec == reason.error) RaiseMalformedAnswer(reason.text, from);
    }
    RaiseMalformedAnswer(N_("unreadable data"), from);
  }
  if (IsTlsFailure(ec)) {
    throw EIdException(
        Format(_(N_("The secure connection to the server failed: %s")), ec.message()));
  }
  // Whatever none of the earlier branches took is reported as a socket error.
  RaiseSocketError(ec);
}

void RaiseBodyError(const boost::system::error_code& ec, const BodyProgress& body) {
  // A failure that is not a close leaves through RaiseReadError with its default peer, the server.
  if (!IsClosedByPeer(ec)) RaiseReadError(ec);
  // A tunnelled body gets the wording about the connection through the proxy, since the proxy may
  // be the one that closed it.
  const auto t = body.tunnelled;
  // A chunked body is tested first, so it gets this message even when a length is also known.
  if (body.chunked) {
    throw EIdConnClosedGracefully(
        t ? _(N_("The connection through the proxy was closed before the end of the chunked "
                 "answer."))
          : _(N_("The server closed the connection before the end of the chunked answer.")));
  }
  // With a Content-Length of 1000 and 500 bytes received, the message says the server closed the
  // connection after 500 of 1000 bytes.
  if (body.length) {
    throw EIdConnClosedGracefully(
        Format(t ? _(N_("The connection through the proxy was closed after %d of %d bytes."))
                 : _(N_("The server closed the connection after %d of %d bytes.")),
               body.received, static_cast<std::int64_t>(*body.length)));
  }
  // Only TLS's closing notice tells the end of such a body from a connection cut off.
  throw EIdConnClosedGracefully(
      Format(t ? _(N_("The connection through the proxy was cut off after %d bytes, without the "
                      "server's notice that the answer was complete."))
               : _(N_("The server's connection was cut off after %d bytes, without its notice that "
                      "the answer was complete.")),
             body.received));
}

}  // namespace setup
