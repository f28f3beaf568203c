#include "platform/http/TimedSocket.h"

#include <algorithm>
#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>
#include <chrono>

#include "platform/http/StallGuard.h"

namespace setup {
namespace {

using Clock = std::chrono::steady_clock;

// The wait before the next address is tried while one is still pending.
constexpr auto kAttemptDelay = std::chrono::milliseconds(250);
// Attempts pending at once; a further address waits for one of them to end. Far more
// than a host name has addresses, and few enough for one look at all of them.
constexpr std::size_t kMostPending = 16;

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

long long MillisecondsUntil(Clock::time_point when) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
}

}  // namespace

bool TimedSocket::Wait(Ready events, int timeoutMs, boost::system::error_code& ec) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (tick_) tick_();
    if (guard_ && guard_->Expired(Clock::now())) {
      ec = StalledError();
      return false;
    }
    int slice = tick_ || guard_ ? tickMs_ : -1;
    if (timeoutMs >= 0) {
      const auto left = MillisecondsUntil(deadline);
      if (left <= 0) {
        // Once connected, a peer that has said nothing for the whole read limit has
        // stopped sending, as one that trickles has.
        ec = guard_ && guard_->Active() ? StalledError() : boost::asio::error::timed_out;
        return false;
      }
      slice =
          slice < 0 ? static_cast<int>(left) : static_cast<int>(std::min<long long>(left, slice));
    }
    const int ready = PollOnce(events, slice, ec);
    if (ready > 0) return true;
    if (ready < 0) return false;
  }
}

bool TimedSocket::Readable() {
  boost::system::error_code ignored;
  return PollOnce(kReadable, 0, ignored) > 0;
}

std::size_t TimedSocket::Receive(void* data, std::size_t size, boost::system::error_code& ec) {
  // A fast transfer never waits; the tick is owed all the same.
  if (tick_) tick_();
  ec = {};
  if (size == 0) return 0;
  for (;;) {
    const std::size_t n = ReceiveNow(data, size, ec);
    if (ec != boost::asio::error::would_block) return n;
    if (!Wait(kReadable, timeoutMs_, ec)) return 0;
  }
}

void TimedSocket::ThrowIf(const boost::system::error_code& ec) {
  if (ec) throw boost::system::system_error(ec);
}

boost::system::error_code TimedSocket::Connect(
    const boost::asio::ip::tcp::resolver::results_type& endpoints) {
  std::vector<boost::asio::ip::tcp::endpoint> list;
  for (const auto& entry : endpoints) list.push_back(entry.endpoint());
  return Connect(std::move(list));
}

boost::system::error_code TimedSocket::Connect(std::vector<boost::asio::ip::tcp::endpoint> given) {
  struct Attempt {
    Socket socket;
    Clock::time_point deadline;
  };
  boost::system::error_code ignored;
  socket_.close(ignored);
  const auto endpoints = Interleaved(given);
  boost::system::error_code ec = boost::asio::error::host_not_found;
  // Each attempt is dropped, and its socket closed, on every way out.
  std::vector<Attempt> pending;
  std::size_t next = 0;
  Clock::time_point nextStart = Clock::now();
  for (;;) {
    const auto now = Clock::now();
    // Starts the next address when its turn has come, or at once when nothing is pending.
    while (next < endpoints.size() && pending.size() < kMostPending &&
           (pending.empty() || now >= nextStart)) {
      Attempt attempt{Socket(socket_.get_executor()),
                      now + std::chrono::milliseconds(connectTimeoutMs_)};
      if (const auto failed = StartConnect(attempt.socket, endpoints[next++])) {
        ec = failed;
        continue;
      }
      pending.push_back(std::move(attempt));
      nextStart = now + kAttemptDelay;
    }
    if (pending.empty()) return ec;

    if (tick_) tick_();
    if (guard_ && guard_->Expired(Clock::now())) return StalledError();
    // Waits for the first attempt to end, the next start, or the earliest limit.
    auto until = pending.front().deadline;
    for (const auto& attempt : pending) until = std::min(until, attempt.deadline);
    if (next < endpoints.size() && pending.size() < kMostPending) {
      until = std::min(until, nextStart);
    }
    auto slice = MillisecondsUntil(until);
    if (tick_ || guard_) slice = std::min<long long>(slice, tickMs_);
    std::vector<Socket*> sockets;
    for (auto& attempt : pending) sockets.push_back(&attempt.socket);
    std::vector<char> ended(pending.size(), 0);
    if (const auto failed =
            WaitConnects(sockets, static_cast<int>(std::max<long long>(slice, 0)), ended)) {
      return failed;
    }
    const auto after = Clock::now();
    std::vector<Attempt> still;
    for (std::size_t i = 0; i < pending.size(); ++i) {
      Attempt& attempt = pending[i];
      if (ended[i]) {
        ec = ConnectResult(attempt.socket);
        // The first to connect wins; the others are dropped.
        if (!ec) {
          socket_ = std::move(attempt.socket);
          return ec;
        }
        // A failure lets the next address start at once.
        nextStart = after;
        continue;
      }
      if (after >= attempt.deadline) {
        ec = boost::asio::error::timed_out;
        nextStart = after;
        continue;
      }
      still.push_back(std::move(attempt));
    }
    pending = std::move(still);
  }
}

}  // namespace setup
