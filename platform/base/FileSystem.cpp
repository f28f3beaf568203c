/*
 * Turns Windows path texts into native paths and answers existence, creation and deletion on them.
 * ToNative picks a base from the drive letter, the current drive or the current folder, resolves
 * "." and ".." over the parts SplitParts yields, then hands them to the platform's JoinParts. Each
 * path operation goes through ToNative first, so a path on an unknown drive or a network path
 * counts as missing, and filesystem errors arrive as error codes that turn into false rather than
 * exceptions.
 */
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
  // Runs of separators, and leading or trailing ones, give no empty part: "\a\\b\" yields "a" and
  // "b".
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

}  // namespace

// Both sides compare in upper case, so 'c' finds drive C; null when no scanned drive has the
// letter.
const FixedDrive* FileSystem::Find(char letter) const {
  for (const auto& drive : drives_)
    if (drive.letter == AsciiUpper(letter)) return &drive;
  return nullptr;
}

char FileSystem::CurrentDrive() const {
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  if (!ec) {
    // A Windows text always begins with its drive letter.
    if (auto text = ToWindows(cwd)) return (*text)[0];
  }
  return 'C';
}

std::optional<fs::path> FileSystem::ToNative(std::string_view path) const {
  fs::path base;
  std::string_view rest = path;
  // "C:foo" is taken from the root of C, not from a current folder on C.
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
    // Both recursive calls pass a text that starts with a drive letter, so the recursion ends in
    // the first branch.
    if (!text) return ToNative(std::string{CurrentDrive(), ':', '\\'} + std::string(path));
    return ToNative(IncludeTrailingPathDelimiter(*text) + std::string(path));
  }
  std::vector<std::string> resolved;
  for (auto& part : SplitParts(rest)) {
    if (part == ".") continue;
    // ".." at the root is dropped: "C:\..\a" resolves to "a" under C's root.
    if (part == "..") {
      if (!resolved.empty()) resolved.pop_back();
      continue;
    }
    resolved.push_back(std::move(part));
  }
  return JoinParts(base, resolved);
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
  // Success means the folder is there afterwards, so one that already existed also gives true.
  return fs::is_directory(*native, ec);
}

bool FileSystem::DeleteFile(std::string_view path) const {
  const auto native = ToNative(path);
  std::error_code ec;
  // A folder is never removed, although fs::remove would delete an empty one.
  if (!native || fs::is_directory(*native, ec)) return false;
  return fs::remove(*native, ec);
}

}  // namespace setup
