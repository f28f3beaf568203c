// Wine on this machine: whether it is installed, and making a prefix with its own
// wineboot, waited for within a bounded time while the caller keeps its window alive.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

// The full path of program in the first folder of $PATH that holds it as an executable
// file. Empty entries, which would mean the current folder, are not searched.
std::optional<std::filesystem::path> FindOnPath(std::string_view program);

struct PrefixOutcome {
  bool made = false;     // the prefix has its drive C: and its registry on disk
  bool stopped = false;  // keepAlive asked to stop before Wine was done
  std::string detail;    // what happened, for the log
  // The last lines Wine wrote when it failed, as the user may be shown them: printable
  // characters only, each line and their number bounded.
  std::string reason;
};

// Runs `wineboot --init` with WINEPREFIX naming prefix, then waits for the prefix's
// wineserver to save the registry. keepAlive is called every few hundredths of a second
// while waiting; when it answers false, or when limit has passed, everything Wine runs
// for the prefix is ended. Wine runs without a display, so it shows no window of its
// own. When it fails or is stopped and the prefix folder did not exist before, what Wine
// left is removed.
PrefixOutcome MakeWinePrefix(const std::filesystem::path& prefix, std::chrono::milliseconds limit,
                             const std::function<bool()>& keepAlive);

// Runs `wine <arguments>` for the prefix as MakeWinePrefix runs wineboot (no shell, no
// display, its own process group), for at most limit. Its exit status; no value when
// wine is not on PATH, could not start, was ended by a signal or ran too long.
std::optional<int> RunWine(const std::filesystem::path& prefix,
                           const std::vector<std::string>& arguments,
                           std::chrono::milliseconds limit);

// A program run to its end, or to its deadline, without a shell.
struct ProgramRun {
  bool started = false;
  bool timedOut = false;  // still running at the deadline, and killed
  bool stopped = false;   // still running when keepAlive asked to stop, and killed
  int status = 0;         // as waitpid gives it
  std::string output;     // the end of what it wrote to its output and errors
};

// Runs argv[0] (a path) with its arguments in the environment env, in a process group of
// its own, its input /dev/null and its output read through a pipe, until it ends or the
// deadline passes, calling keepAlive (when given) between waits. At the deadline, or
// when keepAlive answers false, its whole group is killed.
ProgramRun RunProgram(std::vector<std::string> argv, std::vector<std::string> env,
                      std::chrono::steady_clock::time_point deadline,
                      const std::function<bool()>& keepAlive = {});

// The last lines of a program's output as a user may be shown them: at most lines lines
// of at most width characters, without control characters or blank lines.
std::string LastLines(std::string_view output, std::size_t lines = 3, std::size_t width = 160);

}  // namespace setup
