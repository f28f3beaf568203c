// The setup log: one plain-text file per run, one timestamped line per event, for
// support to read after a failed installation. Writing it never stops or changes the
// wizard, and no secret reaches it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

class SetupLog {
 public:
  // Logs of earlier runs kept in the folder beside the new one.
  static constexpr int kKeptLogs = 10;
  // A run that writes more than this stops logging with one last line saying so.
  static constexpr std::int64_t kMaxBytes = 1 << 20;
  static constexpr std::size_t kMaxLineBytes = 4096;

  // Starts a new log file in folder (an absolute native path), named after the day with a
  // sequence number, and removes the oldest of our logs there beyond kKeptLogs. When the
  // folder cannot take it the log stays closed and every line goes nowhere.
  explicit SetupLog(const std::filesystem::path& folder,
                    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
  ~SetupLog();
  SetupLog(const SetupLog&) = delete;
  SetupLog& operator=(const SetupLog&) = delete;

  bool IsOpen() const { return file_ != -1; }
  // Starts the log in folder when it is not open yet (no folder could take it before:
  // Wine had not made the prefix). The lines written so far, which a log that is not open
  // holds in memory within kMaxBytes, come first.
  void OpenIn(const std::filesystem::path& folder,
              std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
  const std::filesystem::path& Path() const { return path_; }

  // Every later line shows "********" where secret stands as a word of its own, with or
  // without the blanks at its end: not where its letters are part of a longer word, a
  // path, a URL or a file name ("/catalogus/korvane/", "korvane.zip"), which support
  // must be able to read, and which are no secret but a word of the same letters.
  void AddSecret(std::string secret);

  // Writes one line: the local time, then event with its control characters escaped.
  void Write(std::string_view event) noexcept;

  // The name of a log of the given day and sequence number, and whether a name is one.
  static std::string FileName(std::chrono::system_clock::time_point day, int sequence);
  static bool IsLogFileName(std::string_view name);

 private:
  void WriteRaw(std::string_view bytes) noexcept;
  void Open(const std::filesystem::path& folder, std::chrono::system_clock::time_point now);

  std::intptr_t file_ = -1;  // the open file; -1 when none
  std::string held_;         // the lines written while no file was open
  std::filesystem::path path_;
  std::vector<std::string> secrets_;
  std::int64_t written_ = 0;
  bool full_ = false;
};

// The log that LogEvent writes to while the object lives; without one, events go
// nowhere (tests, or a folder that could not take a log).
class ScopedSetupLog {
 public:
  explicit ScopedSetupLog(SetupLog& log);
  ~ScopedSetupLog();
  ScopedSetupLog(const ScopedSetupLog&) = delete;
  ScopedSetupLog& operator=(const ScopedSetupLog&) = delete;

 private:
  SetupLog* previous_;
};

// The log that LogEvent writes to; nullptr when there is none.
SetupLog* CurrentSetupLog();

// One event of the run, for the current log. Never raises.
void LogEvent(std::string_view event) noexcept;

// The text a line shows for event: control characters as \r, \n, \t or \xNN.
std::string EscapeLogText(std::string_view event);

// A URL as the log shows it: user name and password before the host hidden.
std::string LogUrl(std::string_view url);
// The proxy server as typed, shown the same way, with or without a scheme.
std::string LogProxy(std::string_view server);

// The desktop shortcut and the desktop launcher: where each was written, or why not.
void LogShortcutMade(std::string_view path) noexcept;
void LogShortcutNotMade(std::string_view reason) noexcept;
void LogLauncherMade(std::string_view path) noexcept;
void LogLauncherNotMade(std::string_view reason) noexcept;

}  // namespace setup
