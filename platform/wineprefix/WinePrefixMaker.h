// Wine on this machine: whether it is installed, and making a prefix with its own
// wineboot, waited for within a bounded time while the caller keeps its window alive.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace setup {

// The full path of program in the first folder of $PATH that holds it as an executable
// file. Empty entries, which would mean the current folder, are not searched.
std::optional<std::filesystem::path> FindOnPath(std::string_view program);

struct PrefixOutcome {
  bool made = false;   // the prefix has its drive C: and its registry on disk
  std::string detail;  // what happened, for the log
};

// Runs `wineboot --init` with WINEPREFIX naming prefix, then waits for the prefix's
// wineserver to save the registry. keepAlive is called every few hundredths of a second
// while waiting. When limit has passed, everything Wine runs for the prefix is ended.
// When it fails and the prefix folder did not exist before, what Wine left is removed.
PrefixOutcome MakeWinePrefix(const std::filesystem::path& prefix, std::chrono::milliseconds limit,
                             const std::function<void()>& keepAlive);

}  // namespace setup
