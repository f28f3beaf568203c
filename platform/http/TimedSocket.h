// A TCP socket used as a blocking one, whose every wait (connect, read, write) gives up
// with timed_out when the peer does nothing in time, and calls a tick at short intervals
// meanwhile, so the thread can do other light work (paint a window). Beast and Asio's
// SSL stream read and write through it as through the socket itself.
#pragma once

// Asio's scheduler trips GCC's flow-based null check once inlined; the pointer it
// follows is set whenever that code runs.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <boost/asio/ip/tcp.hpp>
#pragma GCC diagnostic pop
#include <boost/system/error_code.hpp>
#include <functional>
#include <vector>

namespace setup {

class StallGuard;

class TimedSocket {
 public:
  using executor_type = boost::asio::ip::tcp::socket::executor_type;
  using lowest_layer_type = boost::asio::ip::tcp::socket::lowest_layer_type;

  TimedSocket(boost::asio::ip::tcp::socket& socket, const std::function<void()>& tick, int tickMs)
      : socket_(socket), tick_(tick), tickMs_(tickMs) {}

  // Milliseconds a read or write may wait for the peer.
  void SetTimeout(int timeoutMs) { timeoutMs_ = timeoutMs; }
  // Milliseconds each address may take to accept a connection.
  void SetConnectTimeout(int timeoutMs) { connectTimeoutMs_ = timeoutMs; }
  // Every wait also ends, with StalledError(), once guard's limit is broken; while the
  // guard is active, a wait past the read limit ends so too.
  void SetGuard(StallGuard* guard) { guard_ = guard; }

  executor_type get_executor() { return socket_.get_executor(); }
  lowest_layer_type& lowest_layer() { return socket_.lowest_layer(); }

  // Connects to the first endpoint that answers, ticking meanwhile. Addresses are tried
  // in the order given with the families taking turns; while an attempt is pending, the
  // next starts after a short delay (at once when one fails), and each gives up after
  // the connect limit. The connected socket does not block: reads take what has arrived
  // and wait only when nothing has.
  boost::system::error_code Connect(const boost::asio::ip::tcp::resolver::results_type& endpoints);
  boost::system::error_code Connect(std::vector<boost::asio::ip::tcp::endpoint> endpoints);

  // True when the peer has sent something, or closed, that nobody has read yet.
  bool Readable();

  // Reads into the first buffer only, as a stream may.
  template <class MutableBufferSequence>
  std::size_t read_some(const MutableBufferSequence& buffers, boost::system::error_code& ec) {
    const boost::asio::mutable_buffer first = *boost::asio::buffer_sequence_begin(buffers);
    return Receive(first.data(), first.size(), ec);
  }

  template <class MutableBufferSequence>
  std::size_t read_some(const MutableBufferSequence& buffers) {
    boost::system::error_code ec;
    const std::size_t n = read_some(buffers, ec);
    ThrowIf(ec);
    return n;
  }

  template <class ConstBufferSequence>
  std::size_t write_some(const ConstBufferSequence& buffers, boost::system::error_code& ec) {
    if (!Wait(kWritable, timeoutMs_, ec)) return 0;
    return socket_.write_some(buffers, ec);
  }

  template <class ConstBufferSequence>
  std::size_t write_some(const ConstBufferSequence& buffers) {
    boost::system::error_code ec;
    const std::size_t n = write_some(buffers, ec);
    ThrowIf(ec);
    return n;
  }

 private:
  using Socket = boost::asio::ip::tcp::socket;
  using Endpoint = boost::asio::ip::tcp::endpoint;
  enum class Ready { kReadable, kWritable };
  static constexpr Ready kReadable = Ready::kReadable;
  static constexpr Ready kWritable = Ready::kWritable;

  // Takes what has arrived, and waits only when nothing has.
  std::size_t Receive(void* data, std::size_t size, boost::system::error_code& ec);
  // True once the socket is ready for events; timeoutMs < 0 waits without limit.
  bool Wait(Ready events, int timeoutMs, boost::system::error_code& ec);
  static void ThrowIf(const boost::system::error_code& ec);

  // The system's part, one call each (TimedSocket_posix.cpp, TimedSocket_win.cpp).
  // One look at the socket, waiting at most sliceMs (< 0: without limit): 1 when it is
  // ready, 0 when the time ran out, -1 with ec set when the look failed.
  int PollOnce(Ready events, int sliceMs, boost::system::error_code& ec);
  // One read that never waits: the bytes taken, or 0 with ec set (would_block when
  // nothing has arrived, eof when the peer closed).
  std::size_t ReceiveNow(void* data, std::size_t size, boost::system::error_code& ec);
  // Opens attempt as a socket that does not block (nor passes to child processes) and
  // starts connecting it to endpoint; an error only when that failed at once.
  static boost::system::error_code StartConnect(Socket& attempt, const Endpoint& endpoint);
  // Waits at most sliceMs for any of the connects under way to end, and marks in ended
  // those that have; an error only when the wait itself failed.
  static boost::system::error_code WaitConnects(const std::vector<Socket*>& attempts, int sliceMs,
                                                std::vector<char>& ended);
  // How an ended connect came out: no error when it is connected.
  static boost::system::error_code ConnectResult(Socket& attempt);

  boost::asio::ip::tcp::socket& socket_;
  const std::function<void()>& tick_;
  int tickMs_;
  int timeoutMs_ = -1;
  int connectTimeoutMs_ = 20000;
  StallGuard* guard_ = nullptr;
};

}  // namespace setup
