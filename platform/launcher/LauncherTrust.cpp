/*
 * Marks a launcher file trusted for desktops by running gio set twice on it: metadata::trusted to
 * true, then metadata::xfce-exe-checksum to the file's SHA-256 hex digest. Each step that can fail
 * (no gio on PATH, no session bus, an unreadable file, gio failing or overrunning its limit) stops
 * there with marked false and a reason in detail. RunWithin spawns the child without a shell in a
 * process group of its own, keeps the start of its combined output and kills the group once the
 * deadline passes.
 */
#include "platform/launcher/LauncherTrust.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/base/Exception.h"
#include "platform/digest/Sha256.h"
#include "platform/wineprefix/WinePrefixMaker.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace setup {
namespace {

// What is kept of gio's words for the log.
constexpr std::size_t kKeptOutput = 300;

// status is the raw waitpid status, read with WIFEXITED and WEXITSTATUS; output keeps at most
// kKeptOutput bytes, its trailing line ends and spaces stripped.
struct Ended {
  bool ran = false;  // started, and ended within its time
  int status = -1;
  std::string output;
};

// Runs argv (no shell) in a process group of its own, its output and errors read through
// a pipe, until it ends or the deadline passes; then its group is killed.
Ended RunWithin(std::vector<std::string> argv, std::chrono::milliseconds limit) {
  Ended ended;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return ended;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawnattr_init(&attributes);
  // Process group 0 makes the child lead a new group whose id is its pid, so kill(-pid) also
  // reaches whatever it starts.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  std::vector<char*> args;
  for (auto& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent closes its write end at once; otherwise the read end would never see end of file.
  close(pipeFds[1]);
  if (spawned != 0) {
    close(pipeFds[0]);
    return ended;
  }
  const auto deadline = Clock::now() + limit;
  bool open = true;
  while (open && Clock::now() < deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd watch{pipeFds[0], POLLIN, 0};
    // The wait is at least 1 ms, never 0 or negative, since a negative timeout would block without
    // end.
    const int ready = poll(&watch, 1, static_cast<int>(std::max<long long>(left, 1)));
    if (ready < 0 && errno == EINTR) continue;
    // A timeout or a failed poll just loops back to check the deadline.
    if (ready <= 0) continue;
    char buffer[1024];
    const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
    // Past kKeptOutput the pipe is still read and its bytes dropped, so the child never blocks on
    // a full pipe; a read that ends the pipe or fails stops the loop.
    if (got > 0 && ended.output.size() < kKeptOutput)
      ended.output.append(buffer, static_cast<std::size_t>(got));
    else if (got == 0 || (got < 0 && errno != EINTR))
      open = false;
  }
  close(pipeFds[0]);
  int status = 0;
  // After output ends the child is checked every 10 ms; past the same deadline its whole group is
  // killed and reaped, and ran stays false.
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (Clock::now() >= deadline) {
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      return ended;
    }
    usleep(10 * 1000);
  }
  ended.ran = true;
  ended.status = status;
  if (ended.output.size() > kKeptOutput) ended.output.resize(kKeptOutput);
  // Trailing newlines, carriage returns and spaces are removed, so "error\n" is logged as "error".
  while (!ended.output.empty() &&
         (ended.output.back() == '\n' || ended.output.back() == '\r' || ended.output.back() == ' '))
    ended.output.pop_back();
  return ended;
}

// No value on success; otherwise a log message naming the attribute, for an overrun, a nonzero
// exit or a death by signal.
std::optional<std::string> SetAttribute(const fs::path& gio, const fs::path& file,
                                        const std::string& name, const std::string& value,
                                        std::chrono::milliseconds limit) {
  const Ended run =
      RunWithin({gio.string(), "set", "-t", "string", file.string(), name, value}, limit);
  if (!run.ran) return "gio set " + name + " did not end within its time";
  if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0)
    return "gio set " + name + " failed" + (run.output.empty() ? "" : ": " + run.output);
  return std::nullopt;
}

}  // namespace

// A bus is assumed when DBUS_SESSION_BUS_ADDRESS is non-empty, else only when XDG_RUNTIME_DIR is
// absolute and holds a socket named bus.
bool SessionBusOffered() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return false;
  struct stat info {};
  return ::stat((fs::path(runtime) / "bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

TrustOutcome MarkLauncherTrusted(const fs::path& launcher, std::chrono::milliseconds limit) {
  TrustOutcome outcome;
  const auto gio = FindOnPath("gio");
  if (!gio) {
    outcome.detail = "no gio on PATH, so no desktop's trust mark can be set";
    return outcome;
  }
  if (!SessionBusOffered()) {
    outcome.detail = "no D-Bus session, which GIO's metadata store needs";
    return outcome;
  }
  std::string digest;
  // The digest comes before any attribute is set, so a file that cannot be read gets no mark at
  // all.
  try {
    digest = FileSha256Hex(launcher, launcher.string());
  } catch (const Exception& error) {
    outcome.detail = error.Message();
    return outcome;
  }
  if (auto failed = SetAttribute(*gio, launcher, "metadata::trusted", "true", limit)) {
    outcome.detail = *failed;
    return outcome;
  }
  // The checksum is set second; if it fails, detail says trusted stayed set while marked stays
  // false.
  if (auto failed = SetAttribute(*gio, launcher, "metadata::xfce-exe-checksum", digest, limit)) {
    outcome.detail = "metadata::trusted set, but " + *failed;
    return outcome;
  }
  outcome.marked = true;
  outcome.detail = "metadata::trusted=true, metadata::xfce-exe-checksum=" + digest;
  return outcome;
}

}  // namespace setup
