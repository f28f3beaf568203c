/*
 * Finds the user's desktop folder. HOME and XDG_CONFIG_HOME count only as absolute paths, and
 * user-dirs.dirs is read up to 64 KiB. Its lines are parsed one at a time, the last
 * XDG_DESKTOP_DIR line that parses wins, and HOME/Desktop is the fallback.
 */
#include "platform/launcher/UserDesktop.h"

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
  const std::size_t close = line.rfind('"');
  if (close == std::string_view::npos) return std::nullopt;
  std::string value;
  for (std::size_t i = 0; i < close; ++i) {
    if (line[i] == '\\' && i + 1 < close) ++i;
    value += line[i];
  }
  std::string_view text = value;
  if (Take(text, "$HOME")) {
    if (text.empty()) return home;
    if (text.front() != '/') return std::nullopt;  // "$HOMEWARD" is no path below home
    // lexically_normal folds . and .. without touching the disk, so $HOME/a/../Desktop gives
    // home/Desktop.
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
    // When no newline is left, the rest is the last line and the loop ends.
    contents.remove_prefix(end == std::string_view::npos ? contents.size() : end + 1);
  }
  return folder;
}

std::optional<fs::path> UserDesktopFolder() {
  const auto home = AbsoluteFromEnvironment("HOME");
  if (!home) return std::nullopt;
  const fs::path config = AbsoluteFromEnvironment("XDG_CONFIG_HOME").value_or(*home / ".config");
  if (const auto contents = ReadWholeFile(config / "user-dirs.dirs", kMaxUserDirsSize))
    if (auto folder = DesktopDirFromUserDirs(*contents, *home)) return folder;
  // Reached when the file is missing or unreadable within the size limit, or names no folder.
  return *home / "Desktop";
}

}  // namespace setup
