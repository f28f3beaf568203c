// Limits on waits that span many reads, so that a peer which trickles its bytes cannot
// hold a download for ever: a deadline for a whole stage (a handshake, a tunnel's
// answer, a status line with its header section), and for a body a least amount of
// bytes over a sliding window of time. When a limit breaks, what arrived tells a peer
// that still sends, too slowly, from one that went silent.
#pragma once

#include <array>
#include <boost/system/error_code.hpp>
#include <chrono>
#include <cstdint>

namespace setup {

class StallGuard {
 public:
  using Clock = std::chrono::steady_clock;

  // The stage must be over by then.
  void Deadline(Clock::time_point when);
  // From now on, fewer than minBytes counted over the last window end the wait.
  void Rate(std::int64_t minBytes, Clock::duration window);
  void Off() { mode_ = Mode::kOff; }
  bool Active() const { return mode_ != Mode::kOff; }
  // Bytes of real progress (body bytes), counted towards the rate.
  void Counted(std::int64_t bytes) { counted_ += bytes; }
  // Something came from the peer at that moment: a byte of any part of the answer.
  void Heard(Clock::time_point at) { heard_ = at; }
  // A peer that sends nothing for this long is silent, whatever came before.
  void SetQuietLimit(Clock::duration quiet) { quiet_ = quiet; }
  // True once the limit in force is broken.
  bool Expired(Clock::time_point now);
  // True when something came since the limit in force was set, and lately: within half
  // the span that limit looks at (the rate's window, the deadline's stage) and within
  // the quiet limit before now.
  bool StillSending(Clock::time_point now) const;

 private:
  enum class Mode { kOff, kDeadline, kRate };
  struct Sample {
    Clock::time_point at;
    std::int64_t counted;
  };
  // The counts at moments a sixteenth of the window apart, reaching a little more than
  // a window back: bounded memory, and a verdict late by at most one step.
  static constexpr int kSteps = 16;
  static constexpr std::size_t kSlots = kSteps + 2;

  Mode mode_ = Mode::kOff;
  Clock::time_point since_;  // when the limit in force was set
  Clock::time_point heard_;
  Clock::duration quiet_ = Clock::duration::max();
  Clock::time_point deadline_;
  std::int64_t minBytes_ = 0;
  Clock::duration window_{};
  std::int64_t counted_ = 0;
  std::array<Sample, kSlots> samples_{};
  std::size_t first_ = 0;
  std::size_t used_ = 0;
};

// The error a wait ends with when a StallGuard's limit is broken.
boost::system::error_code StalledError();
// StalledError() of a peer that still sends, but too little to keep to the limit.
boost::system::error_code SlowError();

}  // namespace setup
