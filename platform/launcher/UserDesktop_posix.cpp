#include "platform/launcher/UserDesktop_posix.h"

#include <cstdlib>

#include "platform/base/WholeFile.h"

namespace fs = std::filesystem;

namespace setup {
namespace {

// The file is a few lines; a larger one is no settings file of the desktop.
constexpr std::uintmax_t kMaxUserDirsSize = 64 * 1024;

std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

bool Take(std::string_view& text, std::string_view expected) {
  if (!text.starts_with(expected)) return false;
  text.remove_prefix(expected.size());
  return true;
}

// The value of one `XDG_DESKTOP_DIR="..."` line, if the line is one.
std::optional<fs::path> DesktopDirOfLine(std::string_view line, const fs::path& home) {
  line = SkipBlanks(line);
  if (!Take(line, "XDG_DESKTOP_DIR")) return std::nullopt;
  line = SkipBlanks(line);
  if (!Take(line, "=")) return std::nullopt;
  line = SkipBlanks(line);
  if (!Take(line, "\"")) return std::nullopt;
  // The file is a shell script, sourced by xdg-user-dir: the value ends at the first
  // quote not escaped, a backslash escapes only what it escapes in shell double quotes,
  // and what follows may be blanks and a comment, nothing else.
  std::string value;
  std::size_t i = 0;
  for (; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] == '\\' && i + 1 < line.size() &&
        std::string_view("$`\"\\").find(line[i + 1]) != std::string_view::npos)
      ++i;
    value += line[i];
  }
  if (i == line.size()) return std::nullopt;  // unclosed
  line = SkipBlanks(line.substr(i + 1));
  if (!line.empty() && line.front() != '#') return std::nullopt;
  std::string_view text = value;
  if (Take(text, "$HOME")) {
    if (text.empty()) return home;
    if (text.front() != '/') return std::nullopt;  // "$HOMEWARD" is no path below home
    return (home / text.substr(1)).lexically_normal();
  }
  if (text.starts_with('/')) return fs::path(text).lexically_normal();
  return std::nullopt;
}

std::optional<fs::path> AbsoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return std::nullopt;
  return fs::path(value);
}

}  // namespace

std::optional<fs::path> DesktopDirFromUserDirs(std::string_view contents, const fs::path& home) {
  std::optional<fs::path> folder;
  while (!contents.empty()) {
    const std::size_t end = contents.find('\n');
    if (auto named = DesktopDirOfLine(contents.substr(0, end), home)) folder = std::move(named);
    contents.remove_prefix(end == std::string_view::npos ? contents.size() : end + 1);
  }
  return folder;
}

std::optional<fs::path> UserDataFolder() {
  if (auto data = AbsoluteFromEnvironment("XDG_DATA_HOME")) return data;
  const auto home = AbsoluteFromEnvironment("HOME");
  if (!home) return std::nullopt;
  return *home / ".local" / "share";
}

std::optional<fs::path> UserDesktopFolder() {
  const auto home = AbsoluteFromEnvironment("HOME");
  if (!home) return std::nullopt;
  const fs::path config = AbsoluteFromEnvironment("XDG_CONFIG_HOME").value_or(*home / ".config");
  if (const auto contents = ReadWholeFile(config / "user-dirs.dirs", kMaxUserDirsSize))
    if (auto folder = DesktopDirFromUserDirs(*contents, *home)) return folder;
  return *home / "Desktop";
}

}  // namespace setup
