#include "platform/http/StallGuard.h"

#include <string>

namespace setup {
namespace {

// Final, and never destroyed through its base: Boost's base keeps its destructor
// non-virtual on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class StallCategory final : public boost::system::error_category {
 public:
  const char* name() const noexcept override { return "setup.stall"; }
  std::string message(int) const override { return "the peer stopped sending"; }
};
#pragma GCC diagnostic pop

}  // namespace

boost::system::error_code StalledError() {
  static const StallCategory category;
  return {1, category};
}

void StallGuard::Deadline(Clock::time_point when) {
  mode_ = Mode::kDeadline;
  deadline_ = when;
}

void StallGuard::Rate(std::int64_t minBytes, Clock::duration window) {
  mode_ = Mode::kRate;
  minBytes_ = minBytes;
  window_ = window;
  samples_[0] = {Clock::now(), counted_};
  first_ = 0;
  used_ = 1;
}

bool StallGuard::Expired(Clock::time_point now) {
  if (mode_ == Mode::kDeadline) return now >= deadline_;
  if (mode_ != Mode::kRate) return false;
  // Drop the samples that lie a whole window back, keeping the newest of them: it holds
  // the count at the window's start, or just before it.
  while (used_ > 1 && now - samples_[(first_ + 1) % kSlots].at >= window_) {
    first_ = (first_ + 1) % kSlots;
    --used_;
  }
  const Sample& oldest = samples_[first_];
  if (now - oldest.at >= window_ && counted_ - oldest.counted < minBytes_) return true;
  const Sample& newest = samples_[(first_ + used_ - 1) % kSlots];
  if (now - newest.at >= window_ / kSteps) {
    if (used_ == kSlots) {
      first_ = (first_ + 1) % kSlots;
      --used_;
    }
    samples_[(first_ + used_) % kSlots] = {now, counted_};
    ++used_;
  }
  return false;
}

}  // namespace setup
