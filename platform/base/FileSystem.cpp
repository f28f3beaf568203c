#include "platform/base/FileSystem.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "platform/base/Exception.h"
#include "platform/base/NoCase.h"
#include "platform/base/SysUtils.h"
#include "platform/base/Translate.h"

namespace fs = std::filesystem;

namespace setup {
namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Splits "a\b/c" into its non-empty parts.
std::vector<std::string> SplitParts(std::string_view text) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (IsSeparator(c)) {
      if (!part.empty()) parts.push_back(std::move(part));
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

// The existing entry of dir whose name matches part without regard to case; part itself
// when there is an exact match or none at all.
std::string MatchEntry(const fs::path& dir, const std::string& part) {
  std::error_code ec;
  if (fs::exists(dir / part, ec)) return part;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (EqualsNoCase(name, part)) return name;
  }
  return part;
}

bool IsUnder(const fs::path& path, const fs::path& root) {
  auto r = root.begin();
  auto p = path.begin();
  for (; r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // a trailing separator in the root
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

}  // namespace

fs::path FileSystem::DefaultPrefix() {
  if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix) return prefix;
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/") / ".wine";
}

FileSystem::FileSystem(fs::path prefix) : prefix_(std::move(prefix)) {
  Rescan();
}

bool FileSystem::HasPrefix() const {
  std::error_code ec;
  return fs::is_directory(prefix_ / "dosdevices", ec);
}

void FileSystem::Rescan() {
  drives_.clear();
  // No dosdevices folder, no drive: a drive made up here would be a folder that Wine
  // does not know, and what went into it would be lost to the installed program.
  std::error_code ec;
  const fs::path devices = prefix_ / "dosdevices";
  for (fs::directory_iterator it(devices, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // "c:" is a drive; "c::" is the raw device behind it.
    if (name.size() != 2 || name[1] != ':' || !IsAsciiLetter(name[0])) continue;
    std::error_code statError;
    if (!fs::is_directory(it->path(), statError)) continue;
    fs::path root = fs::weakly_canonical(it->path(), statError);
    if (statError) continue;
    drives_.push_back({AsciiUpper(name[0]), root});
  }
  std::sort(drives_.begin(), drives_.end(),
            [](const FixedDrive& a, const FixedDrive& b) { return a.letter < b.letter; });
}

const FixedDrive* FileSystem::Find(char letter) const {
  for (const auto& drive : drives_)
    if (drive.letter == AsciiUpper(letter)) return &drive;
  return nullptr;
}

char FileSystem::CurrentDrive() const {
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  if (!ec) {
    if (auto text = ToWindows(cwd)) return (*text)[0];
  }
  return 'C';
}

std::optional<fs::path> FileSystem::ToNative(std::string_view path) const {
  fs::path base;
  std::string_view rest = path;
  if (path.size() >= 2 && path[1] == ':' && IsAsciiLetter(path[0])) {
    const FixedDrive* drive = Find(path[0]);
    if (!drive) return std::nullopt;
    base = drive->root;
    rest = path.substr(2);
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    return std::nullopt;  // a network path
  } else if (!path.empty() && IsSeparator(path[0])) {
    const FixedDrive* drive = Find(CurrentDrive());
    if (!drive) return std::nullopt;
    base = drive->root;
  } else {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    // A current folder outside every drive holds no Windows path: the current drive is
    // then C:, and a relative text starts at its root rather than becoming a native name
    // with backslashes in it.
    const auto text = ec ? std::nullopt : ToWindows(cwd);
    if (!text) return ToNative(std::string{CurrentDrive(), ':', '\\'} + std::string(path));
    return ToNative(IncludeTrailingPathDelimiter(*text) + std::string(path));
  }
  std::vector<std::string> resolved;
  for (auto& part : SplitParts(rest)) {
    if (part == ".") continue;
    if (part == "..") {
      if (!resolved.empty()) resolved.pop_back();
      continue;
    }
    resolved.push_back(std::move(part));
  }
  fs::path native = base;
  for (const auto& part : resolved) native /= MatchEntry(native, part);
  return native;
}

std::optional<std::string> FileSystem::ToWindows(const fs::path& nativePath) const {
  std::error_code ec;
  const fs::path path = fs::weakly_canonical(nativePath, ec);
  if (ec) return std::nullopt;
  const FixedDrive* best = nullptr;
  std::size_t bestDepth = 0;
  for (const auto& drive : drives_) {
    const std::size_t depth = std::distance(drive.root.begin(), drive.root.end());
    if (IsUnder(path, drive.root) && (!best || depth > bestDepth)) {
      best = &drive;
      bestDepth = depth;
    }
  }
  if (!best) return std::nullopt;
  std::string text{best->letter, ':', '\\'};
  const fs::path relative = path.lexically_relative(best->root);
  bool first = true;
  for (const auto& part : relative) {
    if (part.empty() || part == ".") continue;
    if (!first) text += '\\';
    text += part.string();
    first = false;
  }
  return text;
}

bool FileSystem::DirectoryExists(std::string_view path) const {
  const auto native = ToNative(path);
  std::error_code ec;
  return native && fs::is_directory(*native, ec);
}

bool FileSystem::FileExists(std::string_view path) const {
  const auto native = ToNative(path);
  std::error_code ec;
  return native && fs::exists(*native, ec) && !fs::is_directory(*native, ec);
}

bool FileSystem::ForceDirectories(std::string_view path) const {
  if (path.empty()) throw Exception(_(N_("Unable to create directory")));
  const auto native = ToNative(path);
  if (!native) return false;
  std::error_code ec;
  fs::create_directories(*native, ec);
  return fs::is_directory(*native, ec);
}

bool FileSystem::DeleteFile(std::string_view path) const {
  const auto native = ToNative(path);
  std::error_code ec;
  if (!native || fs::is_directory(*native, ec)) return false;
  return fs::remove(*native, ec);
}

}  // namespace setup
