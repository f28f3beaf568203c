#include "platform/http/TlsChannel.h"

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <boost/asio/error.hpp>

#include "platform/base/Exception.h"
#include "platform/base/SysUtils.h"
#include "platform/base/Translate.h"
#include "platform/http/AnswerErrors.h"
#include "platform/http/HttpUrl.h"
#include "platform/http/StallGuard.h"

namespace setup {

namespace ssl = boost::asio::ssl;

std::unique_ptr<ssl::context> MakeTlsContext() {
  auto context = std::make_unique<ssl::context>(ssl::context::tls_client);
  boost::system::error_code ec;
  if (SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_2_VERSION) != 1) {
    ec = boost::asio::error::operation_not_supported;
  }
  if (!ec) context->set_default_verify_paths(ec);
  if (!ec) context->set_verify_mode(ssl::verify_peer, ec);
  if (ec) {
    throw EIdException(
        Format(_(N_("The secure connection to the server failed: %s")), ec.message()));
  }
  return context;
}

void TlsHandshake(TlsStream& stream, const std::string& host, Peer through) {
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
  // What the handshake waits for comes from the server, even through a tunnel.
  if (ec == StalledError() || ec.category() == boost::system::system_category()) {
    RaiseReadError(ec);
  }
  if (through == Peer::kProxy && IsClosedByPeer(ec)) {
    throw EIdConnClosedGracefully(
        _(N_("The proxy closed the tunnel before the secure connection with the server was set "
             "up.")));
  }
  throw EIdException(
      Format(_(N_("The secure connection to the server could not be set up: %s")), ec.message()));
}

}  // namespace setup
