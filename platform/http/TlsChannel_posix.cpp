// The TLS seam through OpenSSL, by way of Asio's SSL stream.
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/ssl/stream.hpp>

#include "platform/base/Exception.h"
#include "platform/base/SysUtils.h"
#include "platform/base/Translate.h"
#include "platform/http/AnswerErrors.h"
#include "platform/http/HttpUrl.h"
#include "platform/http/StallGuard.h"
#include "platform/http/TlsChannel.h"

namespace setup {

namespace ssl = boost::asio::ssl;

struct TlsSettings {
  ssl::context context{ssl::context::tls_client};
};

struct TlsChannel::Session {
  Session(TimedSocket& socket, TlsSettings& settings) : stream(socket, settings.context) {}
  ssl::stream<TimedSocket&> stream;
};

namespace {

// A server that speaks only TLS 1.1 or older, or only ciphers this client refuses: said
// as such, not in OpenSSL's words for the alert.
bool NoCommonProtocol(const boost::system::error_code& ec) {
  if (ec.category() != boost::asio::error::get_ssl_category()) return false;
  switch (ERR_GET_REASON(static_cast<unsigned long>(ec.value()))) {
    case SSL_R_TLSV1_ALERT_PROTOCOL_VERSION:
    case SSL_R_UNSUPPORTED_PROTOCOL:
    case SSL_R_NO_PROTOCOLS_AVAILABLE:
    case SSL_R_TLSV1_ALERT_INSUFFICIENT_SECURITY:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::shared_ptr<TlsSettings> MakeTlsSettings() {
  auto settings = std::make_shared<TlsSettings>();
  auto& context = settings->context;
  boost::system::error_code ec;
  if (SSL_CTX_set_min_proto_version(context.native_handle(), TLS1_2_VERSION) != 1) {
    ec = boost::asio::error::operation_not_supported;
  }
  if (!ec) context.set_default_verify_paths(ec);
  if (!ec) context.set_verify_mode(ssl::verify_peer, ec);
  if (ec) {
    throw EIdException(
        Format(_(N_("The secure connection to the server failed: %s")), ec.message()));
  }
  return settings;
}

boost::system::error_code TlsTruncatedError() {
  return ssl::error::stream_truncated;
}

bool IsTlsFailure(const boost::system::error_code& ec) {
  return ec.category() == boost::asio::error::get_ssl_category();
}

TlsChannel::TlsChannel(TimedSocket& socket, TlsSettings& settings)
    : session_(std::make_unique<Session>(socket, settings)) {}

TlsChannel::~TlsChannel() = default;

bool TlsChannel::Pending() const {
  return SSL_pending(session_->stream.native_handle()) > 0;
}

std::size_t TlsChannel::Read(void* data, std::size_t size, boost::system::error_code& ec) {
  auto& stream = session_->stream;
  char* out = static_cast<char*>(data);
  std::size_t n = stream.read_some(boost::asio::buffer(out, size), ec);
  // OpenSSL hands out one record at a time; what has arrived behind it is taken too, so
  // that a fast link is not cut into small pieces.
  while (!ec && n < size && (Pending() || stream.next_layer().Readable())) {
    n += stream.read_some(boost::asio::buffer(out + n, size - n), ec);
  }
  return n;
}

std::size_t TlsChannel::Write(const void* data, std::size_t size, boost::system::error_code& ec) {
  return session_->stream.write_some(boost::asio::buffer(data, size), ec);
}

void TlsChannel::Handshake(const std::string& host, Peer through) {
  auto& stream = session_->stream;
  SSL* session = stream.native_handle();
  X509_VERIFY_PARAM* check = SSL_get0_param(session);
  // A name only in the subject's common name is not the server's: browsers stopped
  // reading it there long ago, and a certificate made for something else may carry it.
  X509_VERIFY_PARAM_set_hostflags(
      check, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS | X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
  // An address names no server: it is checked against the certificate's addresses
  // and, as TLS wants, not sent as a server name.
  bool named;
  if (IsAddressLiteral(host)) {
    named = X509_VERIFY_PARAM_set1_ip_asc(check, host.c_str()) == 1;
  } else {
    // The macro hides a cast of the name to void*.
    named = SSL_ctrl(session, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                     const_cast<char*>(host.c_str())) == 1 &&
            X509_VERIFY_PARAM_set1_host(check, host.c_str(), 0) == 1;
  }
  if (!named) {
    throw EIdException(Format(_(N_("The secure connection to the server failed: %s")), host));
  }

  boost::system::error_code ec;
  stream.handshake(ssl::stream_base::client, ec);
  if (!ec) return;
  const long verdict = SSL_get_verify_result(session);
  if (verdict == X509_V_ERR_HOSTNAME_MISMATCH || verdict == X509_V_ERR_IP_ADDRESS_MISMATCH) {
    throw EIdException(Format(_(N_("The server's certificate is not issued to %s")), host));
  }
  if (verdict != X509_V_OK) {
    throw EIdException(Format(_(N_("The server's certificate is not trusted: %s")),
                              X509_verify_cert_error_string(verdict)));
  }
  if (NoCommonProtocol(ec)) RaiseNoCommonProtocol(true);
  RaiseHandshakeError(ec, through);
}

}  // namespace setup
