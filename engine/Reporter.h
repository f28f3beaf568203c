// Hands the engine's reports to the caller's callbacks and remembers when the caller
// asked to stop, so that no report follows that request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/DelZipEngine.h"

namespace setup::engine {

// A full error code from its short code and the archive library's and system's numbers.
std::int32_t ErrorCode(int shortCode, int zipError = 0, int systemError = 0);

class Reporter {
 public:
  explicit Reporter(const dz_callbacks* callbacks) : callbacks_(callbacks) {}

  // Each returns false once the caller has asked to stop.
  bool Total(std::uint64_t totalBytes);
  bool Progress(std::uint64_t doneBytes);
  bool Entry(const char* name, std::uint64_t size);
  bool Error(std::int32_t code, const std::string& text);
  bool Skipped(std::int32_t code, const char* name);
  bool End();
  // A further password after the given one failed; no value when the caller has none.
  std::optional<std::string> Password(const char* name);

  bool Stopped() const { return stopped_; }
  // The code of the last error reported, DZ_ERR_ABORTED once stopped.
  std::int32_t Result() const { return stopped_ ? DZ_ERR_ABORTED : lastError_; }

 private:
  bool Keep(int answer) {
    if (answer != 0) stopped_ = true;
    return !stopped_;
  }

  const dz_callbacks* callbacks_;
  bool stopped_ = false;
  std::int32_t lastError_ = 0;
};

}  // namespace setup::engine
