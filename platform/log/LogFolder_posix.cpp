#include "platform/log/LogFolder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/base/NoCase.h"
#include "platform/registry/Registry.h"

namespace setup {
namespace {

// The value with its %NAME% references replaced; no value when one is unknown.
std::optional<std::string> Expand(std::string_view value, const std::string& user) {
  const std::string profile = "C:\\users\\" + user;
  const std::vector<std::pair<std::string_view, std::string>> known{{"USERPROFILE", profile},
                                                                    {"USERNAME", user},
                                                                    {"SystemDrive", "C:"},
                                                                    {"SystemRoot", "C:\\windows"},
                                                                    {"windir", "C:\\windows"}};
  std::string out;
  while (!value.empty()) {
    const std::size_t open = value.find('%');
    if (open == std::string_view::npos) break;
    const std::size_t close = value.find('%', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    out.append(value.substr(0, open));
    const std::string_view name = value.substr(open + 1, close - open - 1);
    const auto it = std::find_if(known.begin(), known.end(), [&](const auto& entry) {
      return EqualsNoCase(entry.first, name);
    });
    if (it == known.end()) return std::nullopt;
    out += it->second;
    value.remove_prefix(close + 1);
  }
  out.append(value);
  return out;
}

std::optional<std::string> RegistryTemp(const FileSystem& files) {
  try {
    TRegistry registry(files);
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKey("Environment", false)) return std::nullopt;
    std::string value = registry.ReadString("TEMP");
    if (value.empty()) return std::nullopt;
    return value;
  } catch (...) {
    return std::nullopt;
  }
}

// Whether the folder, links followed, lies below the prefix.
bool InsidePrefix(const std::filesystem::path& folder, const std::filesystem::path& prefix) {
  std::error_code error;
  const auto real = std::filesystem::canonical(folder, error);
  if (error) return false;
  const auto realPrefix = std::filesystem::canonical(prefix, error);
  if (error) return false;
  const auto rest = real.lexically_relative(realPrefix);
  return !rest.empty() && *rest.begin() != ".." && rest != ".";
}

// The folder usable for the log: an existing folder inside the prefix.
std::optional<std::filesystem::path> Usable(const FileSystem& files, const std::string& folder) {
  if (!files.DirectoryExists(folder)) return std::nullopt;
  auto native = files.ToNative(folder);
  if (!native || !InsidePrefix(*native, files.Prefix())) return std::nullopt;
  return native;
}

// Makes the missing folders of parts below the drive root, one at a time and never
// through a link, so that a link planted in the prefix cannot have a folder made
// wherever it leads.
bool MakeBelow(const std::filesystem::path& root, const std::vector<std::string>& parts) {
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (const std::string& part : parts) {
    if (fd < 0) return false;
    if (::mkdirat(fd, part.c_str(), 0777) != 0 && errno != EEXIST) {
      ::close(fd);
      return false;
    }
    const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(fd);
    fd = next;
  }
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

std::string WineUserName() {
  const char* user = std::getenv("USER");
  std::string name = user ? user : "";
  if (name.empty()) {
    if (const passwd* entry = ::getpwuid(::getuid())) name = entry->pw_name;
  }
  // A name that would lead out of the users folder is no name.
  if (name.find_first_of("/\\:") != std::string::npos || name == "." || name == "..") name.clear();
  return name;
}

std::optional<std::filesystem::path> SetupLogFolder(const FileSystem& files) {
  try {
    // Without its drive list the prefix is not made yet: nothing is put into it.
    struct stat drives {};
    if (::lstat((files.Prefix() / "dosdevices").c_str(), &drives) != 0 || !S_ISDIR(drives.st_mode))
      return std::nullopt;
    const std::string user = WineUserName();
    if (const auto temp = RegistryTemp(files)) {
      const auto expanded = Expand(*temp, user);
      const bool absolute = expanded && expanded->size() >= 3 && IsAsciiLetter((*expanded)[0]) &&
                            (*expanded)[1] == ':' && (*expanded)[2] == '\\';
      if (absolute) {
        if (auto native = Usable(files, *expanded)) return native;
      }
    }
    if (user.empty()) return std::nullopt;
    // Wine 8 keeps the user's temporary files in C:\users\<user>\Temp, Windows and
    // later Wine below AppData; a missing folder is made where this platform's Wine
    // would make it.
    const std::string profile = "C:\\users\\" + user;
    for (const std::string& folder : {profile + "\\Temp", profile + "\\AppData\\Local\\Temp"}) {
      if (auto native = Usable(files, folder)) return native;
    }
    const auto drive = files.ToNative("C:\\");
    if (!drive || !InsidePrefix(*drive, files.Prefix()) ||
        !MakeBelow(*drive, {"users", user, "Temp"}))
      return std::nullopt;
    return Usable(files, profile + "\\Temp");
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace setup
