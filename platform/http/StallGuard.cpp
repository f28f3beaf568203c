#include "platform/http/StallGuard.h"

#include <algorithm>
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
  std::string message(int value) const override {
    return value == kSlow ? "the peer sends too slowly" : "the peer stopped sending";
  }
  static constexpr int kSlow = 2;
};
#pragma GCC diagnostic pop

const StallCategory& Category() {
  static const StallCategory category;
  return category;
}

}  // namespace

boost::system::error_code StalledError() {
  return {1, Category()};
}

boost::system::error_code SlowError() {
  return {StallCategory::kSlow, Category()};
}

void StallGuard::Deadline(Clock::time_point when) {
  mode_ = Mode::kDeadline;
  since_ = Clock::now();
  deadline_ = when;
}

void StallGuard::Rate(std::int64_t minBytes, Clock::duration window) {
  mode_ = Mode::kRate;
  since_ = Clock::now();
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

bool StallGuard::StillSending(Clock::time_point now) const {
  if (mode_ == Mode::kOff || heard_ < since_) return false;
  // A trickle's bytes come at short intervals; a peer whose last byte lies half the
  // limit's span back, or the whole quiet limit, has stopped.
  const Clock::duration span = mode_ == Mode::kRate ? window_ : deadline_ - since_;
  return now - heard_ < std::min(span / 2, quiet_);
}

}  // namespace setup
