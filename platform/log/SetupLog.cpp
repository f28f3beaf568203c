#include "platform/log/SetupLog.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/log/LogFile.h"

namespace setup {
namespace {

constexpr std::string_view kNameStart = "Setup Log ";
constexpr std::string_view kNameEnd = ".txt";
constexpr int kMaxSequence = 999;

std::mutex& CurrentLock() {
  static std::mutex lock;
  return lock;
}
SetupLog*& Current() {
  static SetupLog* current = nullptr;
  return current;
}

std::tm LocalTime(std::chrono::system_clock::time_point when) {
  return log_file::LocalTime(std::chrono::system_clock::to_time_t(when));
}

std::string Timestamp(std::chrono::system_clock::time_point when) {
  const std::tm local = LocalTime(when);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
  char zone[16];
  std::strftime(zone, sizeof zone, "%z", &local);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
  char text[64];
  std::snprintf(text, sizeof text, "%s.%03d %s", date, static_cast<int>(millis), zone);
  return text;
}

// A character that joins the letters before or after it into one name: a word, a path,
// a URL or a file name. The rest (blanks, quotes, brackets, "=", ":", ",", ";") only
// stands between words.
bool JoinsAName(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x80) return true;  // a letter of UTF-8 text
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '/':
    case '\\':
    case '_':
    case '-':
    case '~':
    case '%':
    case '+':
    case '@':
    case '$':
      return true;
    default:
      return false;
  }
}

// True when text[begin, end) stands apart from what is around it: at each end, a blank
// of its own or a character that joins no name. A dot after it ends a sentence, unless
// a name goes on behind the dot ("korvane.zip").
bool StandsApart(std::string_view text, std::size_t begin, std::size_t end) {
  if (begin > 0 && text[begin] != ' ' && (JoinsAName(text[begin - 1]) || text[begin - 1] == '.'))
    return false;
  if (end == text.size() || text[end - 1] == ' ') return true;
  if (JoinsAName(text[end])) return false;
  return !(text[end] == '.' && end + 1 < text.size() && JoinsAName(text[end + 1]));
}

// text with every occurrence of secret that stands apart replaced by "********"; the
// search is over the text as it came, so a mask never joins the next occurrence.
std::string Masked(std::string_view text, std::string_view secret) {
  std::string out;
  std::size_t done = 0;
  for (std::size_t at = text.find(secret); at != std::string_view::npos;
       at = text.find(secret, at + 1)) {
    if (at < done || !StandsApart(text, at, at + secret.size())) continue;
    out.append(text.substr(done, at - done));
    out += "********";
    done = at + secret.size();
  }
  out.append(text.substr(done));
  return out;
}

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Our own earlier logs in a folder, oldest first; only regular files of this user, so
// that nothing else in a shared folder is ever touched.
std::vector<std::filesystem::path> EarlierLogs(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> logs;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!SetupLog::IsLogFileName(name)) continue;
    if (!log_file::IsOwnRegularFile(it->path())) continue;
    logs.push_back(it->path());
  }
  std::sort(logs.begin(), logs.end());
  return logs;
}

}  // namespace

std::string SetupLog::FileName(std::chrono::system_clock::time_point day, int sequence) {
  const std::tm local = LocalTime(day);
  char date[16];
  std::strftime(date, sizeof date, "%Y-%m-%d", &local);
  char text[64];
  std::snprintf(text, sizeof text, "%.*s%s #%03d%.*s", static_cast<int>(kNameStart.size()),
                kNameStart.data(), date, sequence, static_cast<int>(kNameEnd.size()),
                kNameEnd.data());
  return text;
}

bool SetupLog::IsLogFileName(std::string_view name) {
  // "Setup Log YYYY-MM-DD #NNN.txt"
  if (name.size() != kNameStart.size() + 10 + 5 + kNameEnd.size()) return false;
  if (name.substr(0, kNameStart.size()) != kNameStart) return false;
  if (name.substr(name.size() - kNameEnd.size()) != kNameEnd) return false;
  const std::string_view date = name.substr(kNameStart.size(), 10);
  const std::string_view sequence = name.substr(kNameStart.size() + 10, 5);
  return AllDigits(date.substr(0, 4)) && date[4] == '-' && AllDigits(date.substr(5, 2)) &&
         date[7] == '-' && AllDigits(date.substr(8, 2)) && sequence.substr(0, 2) == " #" &&
         AllDigits(sequence.substr(2));
}

SetupLog::SetupLog(const std::filesystem::path& folder, std::chrono::system_clock::time_point now) {
  Open(folder, now);
}

void SetupLog::OpenIn(const std::filesystem::path& folder,
                      std::chrono::system_clock::time_point now) {
  if (file_ != log_file::kClosed) return;
  Open(folder, now);
  if (file_ == log_file::kClosed) return;
  const std::string held = std::exchange(held_, std::string());
  written_ = 0;
  WriteRaw(held);
}

void SetupLog::Open(const std::filesystem::path& folder,
                    std::chrono::system_clock::time_point now) {
  // A relative folder would put the log wherever the program was started.
  if (!folder.is_absolute()) return;
  try {
    const std::vector<std::filesystem::path> earlier = EarlierLogs(folder);
    // Today's numbers go on after the highest one in the folder, so names sort in the
    // order the runs happened.
    const std::string today = FileName(now, 0).substr(0, kNameStart.size() + 10);
    int sequence = 1;
    for (const auto& log : earlier) {
      const std::string name = log.filename().string();
      if (name.compare(0, today.size(), today) == 0)
        sequence = std::max(sequence, std::stoi(name.substr(today.size() + 2, 3)) + 1);
    }
    for (; sequence <= kMaxSequence && file_ == log_file::kClosed; ++sequence) {
      path_ = folder / FileName(now, sequence);
      bool taken = false;
      file_ = log_file::CreateNew(path_, taken);
      if (file_ == log_file::kClosed && !taken) break;
    }
    if (file_ == log_file::kClosed) {
      path_.clear();
      return;
    }
    const std::size_t excess =
        earlier.size() > static_cast<std::size_t>(kKeptLogs) ? earlier.size() - kKeptLogs : 0;
    for (std::size_t i = 0; i < excess; ++i) {
      std::error_code ignored;
      std::filesystem::remove(earlier[i], ignored);
    }
  } catch (...) {
    // A folder we cannot list or name a file in means no log, never a failed start.
  }
}

SetupLog::~SetupLog() {
  if (file_ != log_file::kClosed) log_file::Close(file_);
}

void SetupLog::AddSecret(std::string secret) {
  // Its letters without the blanks at its end tell as much; the whole is masked first,
  // so that its blanks go under the mask too.
  const std::size_t last = secret.find_last_not_of(' ');
  if (last == std::string::npos) return;
  std::string letters = secret.substr(0, last + 1);
  secrets_.push_back(std::move(secret));
  if (letters.size() < secrets_.back().size()) secrets_.push_back(std::move(letters));
}

void SetupLog::Write(std::string_view event) noexcept {
  if (full_) return;
  try {
    std::string text(event);
    for (const auto& secret : secrets_) text = Masked(text, secret);
    text = EscapeLogText(text);
    if (text.size() > kMaxLineBytes) text = text.substr(0, kMaxLineBytes) + " [...]";
    std::string line = Timestamp(std::chrono::system_clock::now()) + " " + text + "\r\n";
    if (written_ + static_cast<std::int64_t>(line.size()) > kMaxBytes) {
      full_ = true;
      line = Timestamp(std::chrono::system_clock::now()) +
             " The log is full; nothing more is written.\r\n";
    }
    if (file_ != log_file::kClosed) {
      WriteRaw(line);
    } else {
      held_ += line;
      written_ += static_cast<std::int64_t>(line.size());
    }
  } catch (...) {
    // Out of memory while formatting: the line is lost, the run goes on.
  }
}

void SetupLog::WriteRaw(std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const std::int64_t done = log_file::Append(file_, bytes);
    if (done <= 0) return;
    written_ += done;
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
}

ScopedSetupLog::ScopedSetupLog(SetupLog& log) {
  const std::lock_guard<std::mutex> hold(CurrentLock());
  previous_ = Current();
  Current() = &log;
}

ScopedSetupLog::~ScopedSetupLog() {
  const std::lock_guard<std::mutex> hold(CurrentLock());
  Current() = previous_;
}

SetupLog* CurrentSetupLog() {
  const std::lock_guard<std::mutex> hold(CurrentLock());
  return Current();
}

void LogEvent(std::string_view event) noexcept {
  try {
    const std::lock_guard<std::mutex> hold(CurrentLock());
    if (Current()) Current()->Write(event);
  } catch (...) {
  }
}

std::string EscapeLogText(std::string_view event) {
  std::string text;
  text.reserve(event.size());
  for (const char c : event) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      text += "\\n";
    } else if (c == '\t') {
      text += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      text += hex;
    } else {
      text += c;
    }
  }
  return text;
}

namespace {

// The text with the user name and password before the host hidden; the host starts at
// hostStart.
std::string WithoutUserInfo(std::string_view url, std::size_t hostStart) {
  const std::size_t hostEnd = std::min(url.find('/', hostStart), url.size());
  const std::size_t at = url.substr(0, hostEnd).rfind('@');
  if (at == std::string_view::npos || at < hostStart) return std::string(url);
  return std::string(url.substr(0, hostStart)) + "***@" + std::string(url.substr(at + 1));
}

}  // namespace

std::string LogUrl(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return std::string(url);
  return WithoutUserInfo(url, scheme + 3);
}

std::string LogProxy(std::string_view server) {
  const std::size_t scheme = server.find("://");
  return WithoutUserInfo(server, scheme == std::string_view::npos ? 0 : scheme + 3);
}

namespace {

void LogNamed(std::string_view what, std::string_view detail) noexcept {
  try {
    LogEvent(std::string(what) + std::string(detail));
  } catch (...) {
  }
}

}  // namespace

void LogShortcutMade(std::string_view path) noexcept {
  LogNamed("Desktop shortcut written: ", path);
}
void LogShortcutNotMade(std::string_view reason) noexcept {
  LogNamed("Desktop shortcut not written: ", reason);
}
void LogLauncherMade(std::string_view path) noexcept {
  LogNamed("Desktop launcher written: ", path);
}
void LogLauncherNotMade(std::string_view reason) noexcept {
  LogNamed("Desktop launcher not written: ", reason);
}

}  // namespace setup
