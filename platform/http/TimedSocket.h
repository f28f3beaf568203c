// A blocking TCP socket whose every wait (connect, read, write) gives up with timed_out
// when the peer does nothing in time, and calls a tick at short intervals meanwhile, so
// the thread can do other light work (paint a window). Beast and Asio's SSL stream read
// and write through it as through the socket itself.
#pragma once

// Asio's scheduler trips GCC's flow-based null check once inlined; the pointer it
// follows is set whenever that code runs.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <boost/asio/ip/tcp.hpp>
#pragma GCC diagnostic pop
#include <boost/system/error_code.hpp>
#include <functional>

namespace setup {

class StallGuard;

class TimedSocket {
 public:
  using executor_type = boost::asio::ip::tcp::socket::executor_type;
  using lowest_layer_type = boost::asio::ip::tcp::socket::lowest_layer_type;

  TimedSocket(boost::asio::ip::tcp::socket& socket, const std::function<void()>& tick, int tickMs)
      : socket_(socket), tick_(tick), tickMs_(tickMs) {}

  // Milliseconds a read or write may wait for the peer; connects wait as long as the
  // system lets them.
  void SetTimeout(int timeoutMs) { timeoutMs_ = timeoutMs; }
  // Every wait also ends, with StalledError(), once guard's limit is broken; while the
  // guard is active, a wait past the read limit ends so too.
  void SetGuard(StallGuard* guard) { guard_ = guard; }

  executor_type get_executor() { return socket_.get_executor(); }
  lowest_layer_type& lowest_layer() { return socket_.lowest_layer(); }

  // Connects to the first endpoint that answers, ticking while each attempt lasts.
  boost::system::error_code Connect(const boost::asio::ip::tcp::resolver::results_type& endpoints);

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
  enum class Ready { kReadable, kWritable };
  static constexpr Ready kReadable = Ready::kReadable;
  static constexpr Ready kWritable = Ready::kWritable;

  // Takes what has arrived, and waits only when nothing has.
  std::size_t Receive(void* data, std::size_t size, boost::system::error_code& ec);
  // True once the socket is ready for events; timeoutMs < 0 waits without limit.
  bool Wait(Ready events, int timeoutMs, boost::system::error_code& ec);
  // One look at the socket, waiting at most sliceMs (< 0: without limit): 1 when it is
  // ready, 0 when the time ran out, -1 with ec set when the look failed.
  int PollOnce(Ready events, int sliceMs, boost::system::error_code& ec);
  static void ThrowIf(const boost::system::error_code& ec);

  boost::asio::ip::tcp::socket& socket_;
  const std::function<void()>& tick_;
  int tickMs_;
  int timeoutMs_ = -1;
  StallGuard* guard_ = nullptr;
};

}  // namespace setup
