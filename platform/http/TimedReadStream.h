// A blocking socket whose reads give up with timed_out when no data comes in time;
// Beast reads through it as through the socket itself. While it waits, it calls a tick
// at short intervals, so the thread can do other light work (paint a window).
#pragma once

#include <poll.h>

#include <algorithm>
#include <boost/asio/error.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/system_error.hpp>
#include <cerrno>
#include <chrono>
#include <functional>

namespace setup {

class TimedReadStream {
 public:
  TimedReadStream(boost::asio::ip::tcp::socket& socket, int timeoutMs, int tickMs,
                  const std::function<void()>& tick)
      : socket_(socket), timeoutMs_(timeoutMs), tickMs_(tickMs), tick_(tick) {}

  template <class MutableBufferSequence>
  std::size_t read_some(const MutableBufferSequence& buffers, boost::system::error_code& ec) {
    if (!WaitReadable(ec)) return 0;
    return socket_.read_some(buffers, ec);
  }

  template <class MutableBufferSequence>
  std::size_t read_some(const MutableBufferSequence& buffers) {
    boost::system::error_code ec;
    const std::size_t n = read_some(buffers, ec);
    if (ec) throw boost::system::system_error(ec);
    return n;
  }

 private:
  bool WaitReadable(boost::system::error_code& ec) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_);
    pollfd wanted{socket_.native_handle(), POLLIN, 0};
    for (;;) {
      if (tick_) tick_();
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        ec = boost::asio::error::timed_out;
        return false;
      }
      const int slice =
          tick_ ? static_cast<int>(std::min<long long>(left, tickMs_)) : static_cast<int>(left);
      const int ready = ::poll(&wanted, 1, slice);
      if (ready > 0) return true;
      if (ready < 0 && errno != EINTR) {
        ec.assign(errno, boost::system::system_category());
        return false;
      }
    }
  }

  boost::asio::ip::tcp::socket& socket_;
  int timeoutMs_;
  int tickMs_;
  const std::function<void()>& tick_;
};

}  // namespace setup
