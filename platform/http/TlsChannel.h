// TLS for https downloads: TLS 1.2 or later, the system's trusted certificates
// (OpenSSL's default verify paths, which honour SSL_CERT_FILE and SSL_CERT_DIR), the
// server name sent and checked against the certificate's subject alternative names.
#pragma once

#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <memory>
#include <string>

#include "platform/http/AnswerErrors.h"
#include "platform/http/TimedSocket.h"

namespace setup {

using TlsStream = boost::asio::ssl::stream<TimedSocket&>;

// The settings every secure connection of a client shares; raises EIdException when
// the system's TLS library cannot provide them.
std::unique_ptr<boost::asio::ssl::context> MakeTlsContext();

// Sets up TLS with the server named host (as in the URL, without brackets), over a
// connection to the server itself or to the proxy that tunnels to it. Raises
// EIdException with a clear text when the certificate is not trusted, names another
// host, or the handshake fails; EIdSocketError when the connection breaks.
void TlsHandshake(TlsStream& stream, const std::string& host, Peer through);

}  // namespace setup
