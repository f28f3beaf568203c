#include "platform/http/TimedSocket.h"

#include <algorithm>
#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>
#include <chrono>

#include "platform/http/StallGuard.h"

namespace setup {

bool TimedSocket::Wait(Ready events, int timeoutMs, boost::system::error_code& ec) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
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
    const int ready = PollOnce(events, slice, ec);
    if (ready > 0) return true;
    if (ready < 0) return false;
  }
}

void TimedSocket::ThrowIf(const boost::system::error_code& ec) {
  if (ec) throw boost::system::system_error(ec);
}

}  // namespace setup
