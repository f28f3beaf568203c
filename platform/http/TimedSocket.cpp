#include "platform/http/TimedSocket.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>
#include <cerrno>
#include <chrono>

#include "platform/http/StallGuard.h"

namespace setup {

static_assert(POLLIN == 0x001 && POLLOUT == 0x004);

bool TimedSocket::Wait(short events, int timeoutMs, boost::system::error_code& ec) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  pollfd wanted{socket_.native_handle(), events, 0};
  for (;;) {
    if (tick_) tick_();
    if (guard_ && guard_->Expired(Clock::now())) {
      ec = StalledError();
      return false;
    }
    int slice = tick_ || guard_ ? tickMs_ : -1;
    if (timeoutMs >= 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        // Once connected, a peer that has said nothing for the whole read limit has
        // stopped sending, as one that trickles has.
        ec = guard_ && guard_->Active() ? StalledError() : boost::asio::error::timed_out;
        return false;
      }
      slice =
          slice < 0 ? static_cast<int>(left) : static_cast<int>(std::min<long long>(left, slice));
    }
    const int ready = ::poll(&wanted, 1, slice);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) {
      ec.assign(errno, boost::system::system_category());
      return false;
    }
  }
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

void TimedSocket::ThrowIf(const boost::system::error_code& ec) {
  if (ec) throw boost::system::system_error(ec);
}

boost::system::error_code TimedSocket::Connect(
    const boost::asio::ip::tcp::resolver::results_type& endpoints) {
  boost::system::error_code ec = boost::asio::error::host_not_found;
  for (const auto& entry : endpoints) {
    boost::system::error_code ignored;
    socket_.close(ignored);
    if (socket_.open(entry.endpoint().protocol(), ec)) continue;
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
