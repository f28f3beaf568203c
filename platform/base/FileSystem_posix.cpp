// Drives and paths on Linux: Wine's prefix, whose dosdevices entries are the drives, and
// native names matched without regard to case as Windows matches them.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "platform/base/FileSystem.h"
#include "platform/base/NoCase.h"

namespace fs = std::filesystem;

namespace setup {
namespace {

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

bool FileSystem::InUse(std::string_view) const {
  return false;
}

fs::path FileSystem::JoinParts(const fs::path& root, const std::vector<std::string>& parts) {
  fs::path native = root;
  for (const auto& part : parts) native /= MatchEntry(native, part);
  return native;
}

std::optional<FileSystem::FileIdentity> FileSystem::Identity(std::string_view windowsPath) const {
  const auto native = ToNative(windowsPath);
  struct stat info {};
  if (!native || ::stat(native->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino, static_cast<std::uint64_t>(info.st_ctim.tv_sec),
                      static_cast<std::uint64_t>(info.st_ctim.tv_nsec)};
}

}  // namespace setup
