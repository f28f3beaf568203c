// The socket's waits through poll, its reads through recv without blocking.
#include <poll.h>
#include <sys/socket.h>

#include <boost/asio/error.hpp>
#include <cerrno>

#include "platform/http/TimedSocket.h"

namespace setup {

int TimedSocket::PollOnce(Ready events, int sliceMs, boost::system::error_code& ec) {
  const short wantedEvents = events == kReadable ? POLLIN : POLLOUT;
  pollfd wanted{socket_.native_handle(), wantedEvents, 0};
  const int ready = ::poll(&wanted, 1, sliceMs);
  if (ready > 0) return 1;
  if (ready < 0 && errno != EINTR) {
    ec.assign(errno, boost::system::system_category());
    return -1;
  }
  return 0;
}

bool TimedSocket::Readable() {
  pollfd waiting{socket_.native_handle(), POLLIN, 0};
  return ::poll(&waiting, 1, 0) > 0;
}

std::size_t TimedSocket::Receive(void* data, std::size_t size, boost::system::error_code& ec) {
  // A fast transfer never waits; the tick is owed all the same.
  if (tick_) tick_();
  if (size == 0) {
    ec = {};
    return 0;
  }
  for (;;) {
    const ssize_t n = ::recv(socket_.native_handle(), data, size, MSG_DONTWAIT);
    if (n > 0) {
      ec = {};
      return static_cast<std::size_t>(n);
    }
    if (n == 0) {
      ec = boost::asio::error::eof;
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      ec.assign(errno, boost::system::system_category());
      return 0;
    }
    if (!Wait(kReadable, timeoutMs_, ec)) return 0;
  }
}

boost::system::error_code TimedSocket::Connect(
    const boost::asio::ip::tcp::resolver::results_type& endpoints) {
  boost::system::error_code ec = boost::asio::error::host_not_found;
  for (const auto& entry : endpoints) {
    boost::system::error_code ignored;
    socket_.close(ignored);
    socket_.open(entry.endpoint().protocol(), ec);
    if (ec) continue;
    // Non-blocking while it connects, so that the wait can tick; blocking again after.
    socket_.native_non_blocking(true, ec);
    if (ec) continue;
    const auto endpoint = entry.endpoint();
    if (::connect(socket_.native_handle(), endpoint.data(),
                  static_cast<socklen_t>(endpoint.size())) != 0) {
      ec.assign(errno, boost::system::system_category());
    }
    if (ec == boost::asio::error::in_progress || ec == boost::asio::error::would_block) {
      ec = {};
      if (Wait(kWritable, -1, ec)) {
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(socket_.native_handle(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
          error = errno;
        }
        if (error != 0) ec.assign(error, boost::system::system_category());
      }
    }
    if (!ec) socket_.native_non_blocking(false, ec);
    if (!ec) return ec;
  }
  boost::system::error_code ignored;
  socket_.close(ignored);
  return ec;
}

}  // namespace setup
