// TLS for https downloads: TLS 1.2 or later, the system's trusted certificates, the
// server name sent and checked against the certificate's subject alternative names.
// OpenSSL with its default verify paths (which honour SSL_CERT_FILE and SSL_CERT_DIR)
// fills it on Linux; SChannel with Windows' certificate store on Windows.
#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/system/error_code.hpp>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/http/AnswerErrors.h"
#include "platform/http/TimedSocket.h"

namespace setup {

// The settings every secure connection of a client shares.
struct TlsSettings;

// Makes them; raises EIdException when the system's TLS library cannot provide them.
std::shared_ptr<TlsSettings> MakeTlsSettings();

// What a read reports when the peer closed the connection without TLS's closing notice.
boost::system::error_code TlsTruncatedError();
// True when ec is a failure of the TLS layer itself.
bool IsTlsFailure(const boost::system::error_code& ec);

// Raises the error for a handshake that failed with ec other than at the certificate:
// the read's own error, the proxy's tunnel closed, or the TLS failure in words.
[[noreturn]] void RaiseHandshakeError(const boost::system::error_code& ec, Peer through);
// Raises the error for a server that offers only protocol versions or ciphers this
// client does not accept, saying what it does accept: TLS 1.2 or later where the system
// offers TLS 1.3, else TLS 1.2 only.
[[noreturn]] void RaiseNoCommonProtocol(bool tls13);

// One TLS session over a connected socket. Reads report eof only after the peer's
// closing notice, and TlsTruncatedError() for a close without it.
class TlsChannel {
 public:
  TlsChannel(TimedSocket& socket, TlsSettings& settings);
  ~TlsChannel();
  TlsChannel(const TlsChannel&) = delete;
  TlsChannel& operator=(const TlsChannel&) = delete;

  // Sets up TLS with the server named host (as in the URL, without brackets), over a
  // connection to the server itself or to the proxy that tunnels to it. Raises
  // EIdException with a clear text when the certificate is not trusted, names another
  // host, or the handshake fails; EIdSocketError when the connection breaks.
  void Handshake(const std::string& host, Peer through);

  // True when the session holds bytes from the peer that nobody has read yet.
  bool Pending() const;

  // Takes what has arrived, as much as fits, and waits only when nothing has. Bytes
  // may come with an error: the connection's end after its last bytes.
  std::size_t Read(void* data, std::size_t size, boost::system::error_code& ec);
  std::size_t Write(const void* data, std::size_t size, boost::system::error_code& ec);

  // As a stream for Asio's and Beast's reads and writes: the first buffer only.
  template <class MutableBufferSequence>
  std::size_t read_some(const MutableBufferSequence& buffers, boost::system::error_code& ec) {
    const boost::asio::mutable_buffer first = *boost::asio::buffer_sequence_begin(buffers);
    return Read(first.data(), first.size(), ec);
  }
  template <class ConstBufferSequence>
  std::size_t write_some(const ConstBufferSequence& buffers, boost::system::error_code& ec) {
    const boost::asio::const_buffer first = *boost::asio::buffer_sequence_begin(buffers);
    return Write(first.data(), first.size(), ec);
  }

 private:
  struct Session;
  std::unique_ptr<Session> session_;
};

}  // namespace setup
