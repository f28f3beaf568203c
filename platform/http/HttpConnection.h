// The one connection the HTTP client keeps between requests: TCP to the server or the
// proxy, a CONNECT tunnel and TLS over it for https, and the bytes received but not
// yet taken. Every buffer in it has a fixed bound, whatever the peer sends.
#pragma once

// Asio's scheduler trips GCC's flow-based null check once inlined; the pointer it
// follows is set whenever that code runs.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#pragma GCC diagnostic pop
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/http/AnswerErrors.h"
#include "platform/http/SinkBody.h"
#include "platform/http/StallGuard.h"
#include "platform/http/TimedSocket.h"

namespace setup {

class TlsChannel;
struct TlsSettings;

class HttpConnection {
 public:
  using Parser = boost::beast::http::response_parser<SinkBody>;

  // The status line and header section together, and the receive buffer, which also
  // bounds a chunk-size line and the trailer.
  // Servers send large policy and cookie headers; 64 KiB is what common clients take.
  static constexpr std::size_t kMaxHead = 64 * 1024;
  // Reads of 1 MiB: a fast link then costs few socket calls per megabyte.
  static constexpr std::size_t kReceiveBuffer = 1024 * 1024;

  // Where a request goes: the peer the socket talks to, and for https the server the
  // TLS session is with (through a tunnel when the peer is a proxy).
  struct Route {
    std::string host;  // bare: no brackets around an IPv6 literal
    int port = 0;
    Peer peer = Peer::kServer;  // who that is: the server, or a proxy
    bool tls = false;
    std::string tlsHost;  // bare server name, for TLS only
    std::string tunnel;   // "host:port" to CONNECT to; empty when there is no proxy
    bool operator==(const Route&) const = default;
  };

  // tick is called at least every tickMs while the connection waits for anything.
  HttpConnection(std::function<void()> tick, int tickMs);
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  void SetTimeout(int timeoutMs) {
    timed_.SetTimeout(timeoutMs);
    guard_.SetQuietLimit(timeoutMs < 0 ? StallGuard::Clock::duration::max()
                                       : std::chrono::milliseconds(timeoutMs));
  }
  void SetConnectTimeout(int timeoutMs) { timed_.SetConnectTimeout(timeoutMs); }
  // The limits on the stage under way; every wait of the connection keeps to them.
  StallGuard& Guard() { return guard_; }

  // True when a connection on route is open, idle, and its peer has neither closed it
  // nor sent anything unasked since the last answer; any other connection is closed.
  bool Reusable(const Route& route);
  // Connects the socket to route's peer; raises EIdSocketError, naming a proxy whose
  // name the system does not know as the proxy.
  void Connect(const Route& route);
  // Sets up TLS with route's server over the connected socket (or tunnel); raises.
  void StartTls(const Route& route);
  void Close();

  boost::system::error_code Send(const std::string& bytes);
  // Waits for a whole status line and returns it without its CR LF, exactly as sent.
  // Returns the error of the read; raises when the line is malformed or too long.
  boost::system::error_code ReadStatusLine(std::string& line, Peer from = Peer::kServer);
  // Reads the rest of the header section of the answer whose status line was just
  // read and hands the section to parser, with the status line rewritten to the form
  // Beast reads (code is the one read from it; a missing reason phrase is fine).
  // Raises on any failure.
  void ReadHead(Parser& parser, const std::string& statusLine, int code, Peer from = Peer::kServer);
  // One read from the peer, or none when the buffer already holds what parser needs.
  boost::system::error_code ReadSome(Parser& parser);
  // True when nothing is left over: no byte received beyond the last answer.
  bool Idle() const;
  bool ReceivedNothing() const { return buffer_.size() == 0; }

 private:
  template <typename Handler>
  decltype(auto) WithStream(Handler&& handler);
  // Takes what has arrived. The peer's close may come together with its last bytes:
  // then those are taken and the close is reported by the next call.
  boost::system::error_code ReadMore();
  // True when the peer has sent something, or closed, that nobody has read yet.
  bool Arrived();

  std::function<void()> tick_;
  boost::asio::io_context io_;
  boost::asio::ip::tcp::socket socket_{io_};
  TimedSocket timed_;
  StallGuard guard_;
  boost::system::error_code closed_;  // how the peer ended the connection, once it has
  std::shared_ptr<TlsSettings> tlsSettings_;
  std::unique_ptr<TlsChannel> tls_;
  boost::beast::flat_buffer buffer_{kReceiveBuffer};
  std::optional<Route> route_;
};

}  // namespace setup
