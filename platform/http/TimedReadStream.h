// A blocking socket whose reads give up with timed_out when no data comes in time;
// Beast reads through it as through the socket itself.
#pragma once

#include <poll.h>

#include <boost/asio/error.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/system_error.hpp>
#include <cerrno>

namespace setup {

class TimedReadStream {
 public:
  TimedReadStream(boost::asio::ip::tcp::socket& socket, int timeoutMs)
      : socket_(socket), timeoutMs_(timeoutMs) {}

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
    pollfd wanted{socket_.native_handle(), POLLIN, 0};
    for (;;) {
      const int ready = ::poll(&wanted, 1, timeoutMs_);
      if (ready > 0) return true;
      if (ready == 0) {
        ec = boost::asio::error::timed_out;
        return false;
      }
      if (errno != EINTR) {
        ec.assign(errno, boost::system::system_category());
        return false;
      }
    }
  }

  boost::asio::ip::tcp::socket& socket_;
  int timeoutMs_;
};

}  // namespace setup
