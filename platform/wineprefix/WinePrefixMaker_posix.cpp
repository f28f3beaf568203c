/*
 * Runs Wine's programs as child processes without a shell or display, polling their output and
 * their end so that a caller's keepAlive can keep a window responsive and cancel. RunProgram does
 * the running; RunUntil adds the prefix's environment to it, and RunWine and MakeWinePrefix go
 * through RunUntil. MakeWinePrefix runs wineboot, then wineserver -w to wait for the registry to
 * be written (or -k after a failure), checks that the prefix's drive and registry files exist, and
 * removes a prefix it created when anything failed. LastLines turns the kept end of the output
 * into text a user may see.
 */
#include "platform/wineprefix/WinePrefixMaker_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace setup {
namespace {

// Each pass waits at most this long for output, or sleeps this long once the output is closed,
// before checking whether the child ended and calling keepAlive.
constexpr int kPollMilliseconds = 40;
// What is kept of Wine's own output for the log.
constexpr std::size_t kDetailTail = 400;

// This process's environment with the prefix named and the names it replaces left out.
std::vector<std::string> WineEnvironment(const fs::path& prefix) {
  std::vector<std::string> env;
  bool overrides = false;
  // An inherited WINEPREFIX is dropped so that only the one appended below is seen.
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text(*entry);
    if (text.starts_with("WINEPREFIX=")) continue;
    // Without a display Wine puts up no window of its own (its "configuration is being
    // updated" box) over the wizard, which already says what is happening.
    if (text.starts_with("DISPLAY=") || text.starts_with("WAYLAND_DISPLAY=")) continue;
    overrides = overrides || text.starts_with("WINEDLLOVERRIDES=");
    env.emplace_back(text);
  }
  env.push_back("WINEPREFIX=" + prefix.string());
  // A new prefix would otherwise stop to offer downloading Mono and Gecko, which a
  // Delphi program does not use; a user's own choice stays.
  if (!overrides) env.push_back("WINEDLLOVERRIDES=mscoree,mshtml=");
  return env;
}

// The pointers point into texts, so texts must outlive the result and stay unchanged; the closing
// nullptr is what posix_spawn needs to find the end.
std::vector<char*> CStrings(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

using Run = ProgramRun;

// Runs the program for the prefix, in Wine's environment for it.
Run RunUntil(std::vector<std::string> argv, const fs::path& prefix, Clock::time_point deadline,
             const std::function<bool()>& keepAlive) {
  return RunProgram(std::move(argv), WineEnvironment(prefix), deadline, keepAlive);
}

// Each check makes a failed status call count as false; all three must hold.
bool PrefixComplete(const fs::path& prefix) {
  std::error_code ec;
  return fs::is_directory(prefix / "dosdevices" / "c:", ec) &&
         fs::is_regular_file(prefix / "system.reg", ec) &&
         fs::is_regular_file(prefix / "user.reg", ec);
}

}  // namespace

ProgramRun RunProgram(std::vector<std::string> argv, std::vector<std::string> env,
                      Clock::time_point deadline, const std::function<bool()>& keepAlive) {
  ProgramRun run;
  int pipeFds[2];
  // O_CLOEXEC keeps the read end out of the child; the copies made by dup2 onto 1 and 2 lose that
  // flag, so the child still writes.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  // Input is /dev/null, so a child that reads input gets end of file at once rather than waiting.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawnattr_init(&attributes);
  // A process group id of 0 makes the child lead a group numbered by its pid, so kill(-pid) below
  // reaches what it starts within that group.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  const auto args = CStrings(argv);
  const auto envp = CStrings(env);
  const int spawned =
      posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent's copy of the write end must go, or read would never see end of file.
  close(pipeFds[1]);
  // started stays false, and the caller sees a run that never began.
  if (spawned != 0) {
    close(pipeFds[0]);
    return run;
  }
  run.started = true;
  bool open = true;
  int status = 0;
  for (;;) {
    if (open) {
      pollfd watch{pipeFds[0], POLLIN, 0};
      if (poll(&watch, 1, kPollMilliseconds) > 0) {
        char buffer[4096];
        const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got > 0) {
          run.output.append(buffer, static_cast<std::size_t>(got));
          // Trimming only past twice the tail bounds memory without erasing on every read: at 900
          // bytes the first 500 go and the last 400 stay.
          if (run.output.size() > 2 * kDetailTail)
            run.output.erase(0, run.output.size() - kDetailTail);
        } else if (got == 0 || errno != EINTR) {
          open = false;  // the program and what it started closed their output
        }
      }
    } else {
      usleep(kPollMilliseconds * 1000);
    }
    // With WNOHANG this returns 0 while the child runs.
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid) break;
    // Without keepAlive the run goes on until it ends or the deadline passes.
    const bool goOn = !keepAlive || keepAlive();
    if (!goOn || Clock::now() >= deadline) {
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      close(pipeFds[0]);
      (goOn ? run.timedOut : run.stopped) = true;
      return run;
    }
  }
  close(pipeFds[0]);
  // The final tail is at most 400 bytes, with trailing blanks and newlines removed for the log.
  if (run.output.size() > kDetailTail) run.output.erase(0, run.output.size() - kDetailTail);
  while (!run.output.empty() && std::isspace(static_cast<unsigned char>(run.output.back())))
    run.output.pop_back();
  run.status = status;
  return run;
}

std::optional<fs::path> FindOnPath(std::string_view program) {
  // A name with a slash is refused, so only bare program names are searched.
  if (program.empty() || program.find('/') != std::string_view::npos) return std::nullopt;
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  const std::string_view folders(path);
  // start <= size lets a trailing ':' yield a last empty entry; "/usr/bin::/bin" gives "/usr/bin",
  // "", "/bin", and the empty one is skipped.
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = folders.find(':', start);
    if (end == std::string_view::npos) end = folders.size();
    const std::string_view folder = folders.substr(start, end - start);
    start = end + 1;
    if (folder.empty()) continue;
    const fs::path candidate = fs::path(folder) / program;
    std::error_code ec;
    // access checks execute permission for the real user and group ids.
    if (fs::is_regular_file(candidate, ec) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return std::nullopt;
}

// Lines are split at \r or \n, so "\r\n" makes an empty piece that is skipped; control characters
// go and leading spaces are trimmed. A line longer than width is cut to width and gets "...". Only
// the last lines kept pieces remain: with 3, from five lines the last three stay.
std::string LastLines(std::string_view output, std::size_t lines, std::size_t width) {
  std::vector<std::string> kept;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = output.size();
    std::string line;
    for (const char c : output.substr(start, end - start)) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte >= 0x20 && byte != 0x7f) line += c;
    }
    start = end + 1;
    const auto first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    line.erase(0, first);
    if (line.size() > width) line = line.substr(0, width) + "...";
    kept.push_back(std::move(line));
    if (kept.size() > lines) kept.erase(kept.begin());
  }
  std::string text;
  for (const auto& line : kept) text += (text.empty() ? "" : "\n") + line;
  return text;
}

std::optional<int> RunWine(const fs::path& prefix, const std::vector<std::string>& arguments,
                           std::chrono::milliseconds limit) {
  const auto wine = FindOnPath("wine");
  if (!wine) return std::nullopt;
  std::vector<std::string> argv = {wine->string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // No keepAlive is passed, so this blocks until wine ends or limit passes.
  const Run run = RunUntil(argv, prefix, Clock::now() + limit, {});
  // WIFEXITED is false when a signal ended wine, so a signal gives no value.
  if (!run.started || run.timedOut || !WIFEXITED(run.status)) return std::nullopt;
  return WEXITSTATUS(run.status);
}

PrefixOutcome MakeWinePrefix(const fs::path& prefix, std::chrono::milliseconds limit,
                             const std::function<bool()>& keepAlive) {
  std::error_code ec;
  // symlink_status makes a dangling link count as existing, so it is not removed after a failure.
  const bool existed = fs::exists(fs::symlink_status(prefix, ec));
  const auto start = Clock::now();
  const auto deadline = start + limit;
  // Whole seconds, rounded down: 1500 ms shows as "1".
  const auto seconds = std::to_string(limit.count() / 1000);

  PrefixOutcome outcome;
  const auto wineboot = FindOnPath("wineboot");
  const auto wine = FindOnPath("wine");
  const auto wineserver = FindOnPath("wineserver");
  Run boot;
  // wineboot on PATH is used directly; otherwise wine runs its wineboot.
  if (wineboot) {
    boot = RunUntil({wineboot->string(), "--init"}, prefix, deadline, keepAlive);
  } else if (wine) {
    boot = RunUntil({wine->string(), "wineboot", "--init"}, prefix, deadline, keepAlive);
  } else {
    outcome.detail = "wineboot not found on PATH";
    return outcome;
  }
  // An empty detail after this chain means wineboot ran and exited with 0.
  if (!boot.started)
    outcome.detail = "wineboot could not be started";
  else if (boot.stopped)
    outcome.detail = "wineboot was stopped: the user cancelled";
  else if (boot.timedOut)
    outcome.detail = "wineboot did not end within " + seconds + " s";
  else if (WIFSIGNALED(boot.status))
    outcome.detail = "wineboot was ended by signal " + std::to_string(WTERMSIG(boot.status));
  else if (WEXITSTATUS(boot.status) != 0)
    outcome.detail = "wineboot ended with status " + std::to_string(WEXITSTATUS(boot.status));
  // The registry reaches the disk when the prefix's wineserver ends; a prefix whose
  // wineboot failed gets its server ended, so that nothing writes into it afterwards.
  if (wineserver) {
    const bool booted = outcome.detail.empty();
    // After a good boot the wait shares the deadline and keepAlive; after a failed one the kill
    // gets ten seconds and no keepAlive, so it cannot be cancelled.
    const Run server = RunUntil({wineserver->string(), booted ? "-w" : "-k"}, prefix,
                                booted ? deadline : Clock::now() + std::chrono::seconds(10),
                                booted ? keepAlive : std::function<bool()>());
    // A cancel during the wait counts as a stopped boot, and the server is killed so that it
    // writes nothing more into the prefix.
    if (booted && server.stopped) {
      outcome.detail = "wineserver was stopped: the user cancelled";
      boot.stopped = true;
      RunUntil({wineserver->string(), "-k"}, prefix, Clock::now() + std::chrono::seconds(10), {});
    } else if (booted && (!server.started || server.timedOut)) {
      outcome.detail = "wineserver did not end within " + seconds + " s";
    }
  }
  // Reached with an empty detail also when no wineserver is on PATH; then only the files decide.
  if (outcome.detail.empty() && !PrefixComplete(prefix))
    outcome.detail = "wineboot made no drive C: and registry";
  outcome.made = outcome.detail.empty();
  outcome.stopped = boot.stopped;
  if (outcome.made) {
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    outcome.detail = "wineboot made the prefix in " + std::to_string(took.count()) + " ms";
  } else {
    if (!boot.output.empty()) outcome.detail += ": " + boot.output;
    // A cancelled run leaves reason empty.
    if (!boot.stopped) outcome.reason = LastLines(boot.output);
    // Half a prefix would make Wine and the next run of Setup take it for a whole one.
    if (!existed) fs::remove_all(prefix, ec);
  }
  return outcome;
}

}  // namespace setup
