/*
 * Forwards the engine's reports to the caller's callbacks and packs error codes. A report is
 * skipped once stopped or when its callback is absent; otherwise the callback's answer passes
 * through Keep, where any nonzero answer stops every later report. Error and Skipped record their
 * code before that check, so Result still has it.
 */
#include "engine/Reporter.h"

#include <vector>

namespace setup::engine {

std::int32_t ErrorCode(int shortCode, int zipError, int systemError) {
  // Short code in bits 0 to 7, library code in 8 to 15, system number in 16 to 30; bit 31 stays
  // clear, so the result is never negative. Example: 3, 5 and 2 give 3 + 1280 + 131072 = 132355.
  const auto code = static_cast<std::uint32_t>(shortCode & 0xFF) |
                    (static_cast<std::uint32_t>(zipError & 0xFF) << 8) |
                    (static_cast<std::uint32_t>(systemError & 0x7FFF) << 16);
  return static_cast<std::int32_t>(code);
}

bool Reporter::Total(std::uint64_t totalBytes) {
  if (stopped_ || !callbacks_->total) return !stopped_;
  return Keep(callbacks_->total(callbacks_->context, totalBytes));
}

bool Reporter::Progress(std::uint64_t doneBytes) {
  if (stopped_ || !callbacks_->progress) return !stopped_;
  return Keep(callbacks_->progress(callbacks_->context, doneBytes));
}

bool Reporter::Entry(const char* name, std::uint64_t size) {
  if (stopped_ || !callbacks_->entry) return !stopped_;
  return Keep(callbacks_->entry(callbacks_->context, name, size));
}

bool Reporter::Error(std::int32_t code, const std::string& text) {
  lastError_ = code;
  if (stopped_ || !callbacks_->message) return !stopped_;
  return Keep(callbacks_->message(callbacks_->context, code, text.c_str()));
}

bool Reporter::Skipped(std::int32_t code, const char* name) {
  lastError_ = code;
  if (stopped_ || !callbacks_->skipped) return !stopped_;
  return Keep(callbacks_->skipped(callbacks_->context, code, name));
}

bool Reporter::End() {
  if (stopped_ || !callbacks_->end) return !stopped_;
  return Keep(callbacks_->end(callbacks_->context));
}

std::optional<std::string> Reporter::Password(const char* name) {
  if (stopped_ || !callbacks_->password) return std::nullopt;
  std::vector<char> buffer(1024, '\0');
  // An answer of 0 means the caller has no further password.
  if (callbacks_->password(callbacks_->context, name, buffer.data(), buffer.size()) == 0)
    return std::nullopt;
  // Ends the string even when the callback filled all 1024 bytes, so at most 1023 characters come
  // back.
  buffer.back() = '\0';
  return std::string(buffer.data());
}

}  // namespace setup::engine
