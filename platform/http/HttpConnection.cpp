/*
 * Drives the one connection between requests. Connect resolves the name on a thread of its own
 * while calling tick, then connects through the timed socket. StartTls layers a TLS channel on
 * that socket, and WithStream then routes every read and write through TLS, or straight to the
 * timed socket before that. Received bytes collect in one bounded flat buffer: ReadStatusLine and
 * ReadHead scan it for line ends within kMaxHead, and ReadSome feeds it to the Beast parser. Every
 * read goes through ReadMore, which records progress with the stall guard. Close resets all of
 * this state.
 */
#include "platform/http/HttpConnection.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <boost/asio/write.hpp>
#pragma GCC diagnostic pop
#include <chrono>
#include <future>
#include <string_view>

#include "platform/base/Translate.h"
#include "platform/http/AnswerErrors.h"
#include "platform/http/SocketError.h"
#include "platform/http/TlsChannel.h"

namespace setup {
namespace {

namespace http = boost::beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using boost::system::error_code;

}  // namespace

HttpConnection::HttpConnection(std::function<void()> tick, int tickMs)
    : tick_(std::move(tick)), timed_(socket_, tick_, tickMs) {
  timed_.SetGuard(&guard_);
  // The buffer never grows past its bound; taking it whole at once spares the moves.
  buffer_.reserve(kReceiveBuffer);
}

HttpConnection::~HttpConnection() = default;

template <typename Handler>
decltype(auto) HttpConnection::WithStream(Handler&& handler) {
  // TLS, once set up, carries all traffic; before StartTls, as for a CONNECT, bytes go over the
  // timed socket directly.
  if (tls_) return handler(*tls_);
  return handler(timed_);
}

bool HttpConnection::Reusable(const Route& route) {
  if (!socket_.is_open()) return false;
  // Buffered bytes, bytes waiting on the socket or a recorded close mean the peer spoke after the
  // last answer, so the connection cannot carry a new request.
  if (route_ == route && !closed_ && Idle() && !Arrived()) return true;
  Close();
  return false;
}

void HttpConnection::Connect(const Route& route) {
  // Closing first leaves no TLS channel, buffered bytes or route from an earlier connection.
  Close();
  // The name is looked up on a thread of its own, so that the wait can tick.
  auto lookup = std::async(std::launch::async, [host = route.host, port = route.port] {
    net::io_context io;
    tcp::resolver resolver(io);
    error_code ec;
    auto endpoints = resolver.resolve(host, std::to_string(port), ec);
    return std::make_pair(std::move(endpoints), ec);
  });
  while (lookup.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    if (tick_) tick_();
  }
  auto [endpoints, ec] = lookup.get();
  // The connect runs only after a successful lookup; either failure is raised naming route.peer,
  // so an unknown proxy name is reported as the proxy's.
  if (!ec) ec = timed_.Connect(endpoints);
  if (ec) {
    Close();
    RaiseSocketError(ec, route.peer);
  }
  // The route is kept only once connected, so a failed Connect leaves none for Reusable to match.
  route_ = route;
}

void HttpConnection::StartTls(const Route& route) {
  // TLS settings are made on first use and kept for later connections.
  if (!tlsSettings_) tlsSettings_ = MakeTlsSettings();
  tls_ = std::make_unique<TlsChannel>(timed_, *tlsSettings_);
  tls_->Handshake(route.tlsHost, route.tunnel.empty() ? Peer::kServer : Peer::kProxy);
}

void HttpConnection::Close() {
  error_code ignored;
  tls_.reset();
  socket_.close(ignored);
  buffer_.clear();
  route_.reset();
  closed_ = {};
  guard_.Off();
}

error_code HttpConnection::Send(const std::string& bytes) {
  error_code ec;
  WithStream([&](auto& stream) { net::write(stream, net::buffer(bytes), ec); });
  return ec;
}

error_code HttpConnection::ReadMore() {
  // A close held back by an earlier call is reported here, without reading again.
  if (closed_) return closed_;
  const std::size_t before = buffer_.size();
  error_code ec;
  // Each read may fill all free room: a 1 MiB buffer holding 200 KiB takes up to 824 KiB.
  const std::size_t room = buffer_.max_size() - buffer_.size();
  buffer_.commit(
      WithStream([&](auto& stream) { return stream.read_some(buffer_.prepare(room), ec); }));
  if (buffer_.size() > before) guard_.Heard(StallGuard::Clock::now());
  // A peer that keeps sending, only too little, is slow rather than silent.
  if (ec == StalledError() && guard_.StillSending(StallGuard::Clock::now())) ec = SlowError();
  // Bytes that came with an error are returned as success, and the error is kept in closed_ for
  // the next call, so the caller parses them first.
  if (ec && buffer_.size() > before) {
    closed_ = ec;
    return {};
  }
  return ec;
}

bool HttpConnection::Arrived() {
  // TLS may hold decrypted bytes that the socket no longer shows, so both are checked.
  return (tls_ && tls_->Pending()) || timed_.Readable();
}

error_code HttpConnection::ReadStatusLine(std::string& line, Peer from) {
  for (;;) {
    const std::string_view received(static_cast<const char*>(buffer_.data().data()),
                                    std::min(buffer_.size(), kMaxHead));
    const std::size_t end = received.find('\n');
    if (end != std::string_view::npos) {
      // With "HTTP/1.1 200 OK\r\n", end is 16 and the line is the 15 characters before the CR.
      if (end == 0 || received[end - 1] != '\r')
        RaiseMalformedAnswer(N_("line does not end in CR LF"), from);
      // The line stays in the buffer; ReadHead skips it by its length plus CR LF.
      line.assign(received.substr(0, end - 1));
      return {};
    }
    if (received.size() >= kMaxHead) RaiseMalformedAnswer(N_("status line too long"), from);
    if (const error_code ec = ReadMore()) return ec;
  }
}

void HttpConnection::ReadHead(Parser& parser, const std::string& statusLine, int code, Peer from) {
  std::size_t end;
  for (;;) {
    const std::string_view received(static_cast<const char*>(buffer_.data().data()),
                                    std::min(buffer_.size(), kMaxHead));
    end = received.find("\r\n\r\n");
    if (end != std::string_view::npos) break;
    if (received.size() >= kMaxHead) RaiseMalformedAnswer(N_("header section too large"), from);
    if (const error_code ec = ReadMore()) RaiseReadError(ec, from);
  }
  const std::string_view version = std::string_view(statusLine).substr(0, 9);
  if (version != "HTTP/1.1 " && version != "HTTP/1.0 ") {
    RaiseMalformedAnswer(N_("unknown protocol version"), from);
  }
  // Beast wants three digits, a blank and a reason; the code has been read already,
  // and the line is kept as it came for the user.
  std::string head = std::string(version) + std::to_string(code) + " \r\n";
  // The fields start after the status line and its CR LF: 17 bytes in for a 15-character line,
  // with end + 4 - 17 bytes through the blank line.
  const std::size_t fields = statusLine.size() + 2;
  head.append(static_cast<const char*>(buffer_.data().data()) + fields, end + 4 - fields);
  // Beast's default header limit is 8 KiB; the exact size lets heads up to kMaxHead through.
  parser.header_limit(static_cast<std::uint32_t>(head.size()));
  error_code ec;
  parser.put(net::buffer(head), ec);
  if (ec) RaiseReadError(ec, from);
  if (!parser.is_header_done()) RaiseMalformedAnswer(N_("unreadable data"), from);
  // Only the head is consumed; body bytes already received stay for ReadSome.
  buffer_.consume(end + 4);
}

// Beast's own read_some would read at most 64 KiB at a time; a fast link fills more.
error_code HttpConnection::ReadSome(Parser& parser) {
  for (;;) {
    if (buffer_.size() > 0) {
      error_code ec;
      buffer_.consume(parser.put(buffer_.data(), ec));
      if (ec != http::error::need_more) return ec;
      // A full buffer that still needs more means no further read can help.
      if (buffer_.size() == buffer_.max_size()) return http::error::buffer_overflow;
    }
    const error_code ec = ReadMore();
    if (ec == net::error::eof && parser.got_some()) {
      // The end of a body read until the close, or an answer cut short.
      error_code end;
      parser.put_eof(end);
      return end;
    }
    // A close before any byte of the answer is no answer at all.
    if (ec == net::error::eof) return http::error::end_of_stream;
    if (ec) return ec;
  }
}

bool HttpConnection::Idle() const {
  return buffer_.size() == 0 && (!tls_ || !tls_->Pending());
}

}  // namespace setup
