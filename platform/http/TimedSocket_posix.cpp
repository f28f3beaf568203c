// The socket's waits through poll, its reads through recv without blocking.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/error.hpp>
#include <cerrno>
#include <chrono>
#include <vector>

#include "platform/http/StallGuard.h"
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
  std::vector<boost::asio::ip::tcp::endpoint> list;
  for (const auto& entry : endpoints) list.push_back(entry.endpoint());
  return Connect(std::move(list));
}

namespace {

using Clock = std::chrono::steady_clock;

// The wait before the next address is tried while one is still pending.
constexpr auto kAttemptDelay = std::chrono::milliseconds(250);

// The addresses with the families taking turns, each family in its given order, the
// family of the first address first.
std::vector<boost::asio::ip::tcp::endpoint> Interleaved(
    const std::vector<boost::asio::ip::tcp::endpoint>& endpoints) {
  if (endpoints.empty()) return {};
  const bool firstV6 = endpoints.front().address().is_v6();
  std::vector<boost::asio::ip::tcp::endpoint> first, second, out;
  for (const auto& endpoint : endpoints)
    (endpoint.address().is_v6() == firstV6 ? first : second).push_back(endpoint);
  for (std::size_t i = 0; i < std::max(first.size(), second.size()); ++i) {
    if (i < first.size()) out.push_back(first[i]);
    if (i < second.size()) out.push_back(second[i]);
  }
  return out;
}

struct Attempt {
  int fd;
  boost::asio::ip::tcp::endpoint endpoint;
  Clock::time_point deadline;
};

}  // namespace

boost::system::error_code TimedSocket::Connect(std::vector<boost::asio::ip::tcp::endpoint> given) {
  boost::system::error_code ignored;
  socket_.close(ignored);
  const auto endpoints = Interleaved(given);
  boost::system::error_code ec = boost::asio::error::host_not_found;
  std::vector<Attempt> pending;
  std::size_t next = 0;
  Clock::time_point nextStart = Clock::now();
  const auto closeAll = [&] {
    for (const auto& attempt : pending) ::close(attempt.fd);
    pending.clear();
  };
  for (;;) {
    const auto now = Clock::now();
    // Starts the next address when its turn has come, or at once when nothing is pending.
    while (next < endpoints.size() && (pending.empty() || now >= nextStart)) {
      const auto& endpoint = endpoints[next++];
      const int fd =
          ::socket(endpoint.protocol().family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (fd < 0) {
        ec.assign(errno, boost::system::system_category());
        continue;
      }
      if (::connect(fd, endpoint.data(), static_cast<socklen_t>(endpoint.size())) != 0 &&
          errno != EINPROGRESS) {
        ec.assign(errno, boost::system::system_category());
        ::close(fd);
        continue;
      }
      pending.push_back({fd, endpoint, now + std::chrono::milliseconds(connectTimeoutMs_)});
      nextStart = now + kAttemptDelay;
    }
    if (pending.empty()) return ec;

    if (tick_) tick_();
    if (guard_ && guard_->Expired(Clock::now())) {
      closeAll();
      return StalledError();
    }
    // Waits for the first attempt to end, the next start, or the earliest limit.
    auto until = pending.front().deadline;
    for (const auto& attempt : pending) until = std::min(until, attempt.deadline);
    if (next < endpoints.size()) until = std::min(until, nextStart);
    auto slice =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (tick_ || guard_) slice = std::min<long long>(slice, tickMs_);
    std::vector<pollfd> waits;
    for (const auto& attempt : pending) waits.push_back({attempt.fd, POLLOUT, 0});
    const int ready =
        ::poll(waits.data(), waits.size(), static_cast<int>(std::max<long long>(slice, 0)));
    if (ready < 0 && errno != EINTR) {
      ec.assign(errno, boost::system::system_category());
      closeAll();
      return ec;
    }
    const auto after = Clock::now();
    std::vector<Attempt> still;
    for (std::size_t i = 0; i < pending.size(); ++i) {
      const Attempt& attempt = pending[i];
      if (ready > 0 && waits[i].revents != 0) {
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(attempt.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
        if (error == 0) {
          // The first to connect wins; the others are dropped.
          for (std::size_t j = 0; j < pending.size(); ++j)
            if (j != i) ::close(pending[j].fd);
          const int fd = attempt.fd;
          pending.clear();
          socket_.assign(attempt.endpoint.protocol(), fd, ec);
          if (ec) {
            ::close(fd);
            return ec;
          }
          socket_.native_non_blocking(false, ec);
          if (ec) socket_.close(ignored);
          return ec;
        }
        ec.assign(error, boost::system::system_category());
        ::close(attempt.fd);
        // A failure lets the next address start at once.
        nextStart = after;
        continue;
      }
      if (after >= attempt.deadline) {
        ec = boost::asio::error::timed_out;
        ::close(attempt.fd);
        nextStart = after;
        continue;
      }
      still.push_back(attempt);
    }
    pending = std::move(still);
  }
}

}  // namespace setup
