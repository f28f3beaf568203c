/*
 * Detects a running wineserver for a prefix by probing its lock file, and takes one key from it.
 * `wine reg add` makes the key, `wine reg export` writes it to a temporary file in the prefix's
 * windows\temp, and the value lines of that export are put under a new section in a hive inside a
 * fresh temporary folder. RunQuietly runs each Wine command with the prefix set and all output
 * dropped, killing its process group at the timeout. A failed step leaves the object without a
 * snapshot, and the destructor removes the temporary folder whenever one was made.
 */
#include "platform/registry/WineServer_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/TextCodec.h"
#include "platform/base/WholeFile.h"
#include "platform/registry/HiveFormat_posix.h"

// The process environment, copied into the child's environment by RunQuietly.
extern char** environ;

namespace setup {
namespace {

namespace fs = std::filesystem;

// The folder name Debian's Wine keeps in <prefix>/wineserver: a plain name below /tmp,
// nothing else (the file is the user's; it never leads anywhere but /tmp).
std::optional<std::string> DebianServerBase(const fs::path& prefix) {
  // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open from waiting on a FIFO. The
  // S_ISREG check below then admits only a regular file.
  const int fd =
      open((prefix / "wineserver").c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  char buffer[65];
  ssize_t length = -1;
  // At most 64 bytes are read, leaving one byte of the buffer unused.
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) length = read(fd, buffer, sizeof buffer - 1);
  close(fd);
  if (length <= 0) return std::nullopt;
  std::string name(buffer, static_cast<std::size_t>(length));
  while (!name.empty() && (name.back() == '\n' || name.back() == '\0')) name.pop_back();
  // "." and ".." would name /tmp itself or its parent, so they are refused.
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  for (const char c : name) {
    // Only letters, digits, '-', '_' and '.' pass, so the name holds no slash and stays directly
    // below /tmp.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.';
    if (!plain) return std::nullopt;
  }
  return "/tmp/" + name;
}

// Whether another process holds a lock on the file; never waits.
bool LockHeld(const fs::path& lockFile) {
  const int fd = open(lockFile.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  struct flock lock {};
  // The zeroed start and length with SEEK_SET describe the whole file. F_GETLK reports a
  // conflicting lock held by another process and leaves l_type as F_UNLCK when there is none.
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  const bool held = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                    fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  close(fd);
  return held;
}

// The null-terminated array of C strings that exec and spawn take.
std::vector<char*> CStrings(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  // The pointers stay valid only while texts is alive and unchanged.
  for (const auto& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// Runs the command with the prefix in its environment and no input or output, and ends
// its whole process group when it has not finished in time.
bool RunQuietly(const std::vector<std::string>& argv, const fs::path& prefix, int timeoutSeconds) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text(*entry);
    // Existing WINEPREFIX and WINEDEBUG entries are dropped so the two added below are the only
    // ones.
    if (!text.starts_with("WINEPREFIX=") && !text.starts_with("WINEDEBUG=")) env.emplace_back(text);
  }
  env.push_back("WINEPREFIX=" + prefix.string());
  env.push_back("WINEDEBUG=-all");
  std::vector<char*> args = CStrings(argv);
  std::vector<char*> envp = CStrings(env);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Input reads from /dev/null and both outputs go there.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The child gets a new process group whose id is its own pid, so kill(-pid) below reaches it and
  // whatever it starts in that group.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  // posix_spawnp looks up argv[0], here "wine", on PATH.
  const int started = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (started != 0) return false;

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int status = 0;
  // waitpid with WNOHANG returns 0 while the child runs. The loop polls every 20 ms until the
  // deadline.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      // The whole group is killed, then the child is reaped so it leaves no zombie.
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Success means a normal exit with status 0.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool WineServerRunning(const fs::path& prefix) {
  struct stat info {};
  if (stat(prefix.c_str(), &info) != 0) return false;
  // The server folder is named by the prefix's device and inode in hex. For example, device 0x803
  // and inode 0x1a2b give "server-803-1a2b".
  char name[64];
  std::snprintf(name, sizeof name, "server-%llx-%llx", static_cast<unsigned long long>(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  // Debian's layout first, then Wine's own.
  if (const auto debian = DebianServerBase(prefix);
      debian && LockHeld(fs::path(*debian) / name / "lock"))
    return true;
  // Wine's own layout: a folder per user id below /tmp.
  return LockHeld(fs::path("/tmp/.wine-" + std::to_string(getuid())) / name / "lock");
}

namespace {

// The value lines of the first key of a `reg export` file (UTF-16 with its mark): the
// same "name"=... syntax as Wine's hive files.
std::optional<std::string> ExportedValueLines(const std::string& bytes) {
  // The export must start with the UTF-16 little-endian mark FF FE.
  if (bytes.size() < 2 || bytes[0] != '\xff' || bytes[1] != '\xfe') return std::nullopt;
  std::u16string text;
  // Byte pairs are joined low byte first, and a trailing odd byte is dropped.
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                  (static_cast<unsigned char>(bytes[i + 1]) << 8));
  const std::string exported = Utf16ToUtf8(text);
  // The first line starting with "[" after a newline is the first key's section, so the header
  // line before it is skipped.
  const auto first = exported.find("\n[");
  if (first == std::string::npos) return std::nullopt;
  const auto start = exported.find('\n', first + 1);
  // With no line after the section the key has no values, which gives empty text rather than no
  // value.
  if (start == std::string::npos) return std::string();
  const auto next = exported.find("\n[", start);
  // The lines run up to and including the newline before the next section, or to the end.
  return exported.substr(start + 1, next == std::string::npos ? std::string::npos : next - start);
}

}  // namespace

WineServerKey::WineServerKey(const FileSystem& files, HKEY root, std::string_view key,
                             int timeoutSeconds) {
  const fs::path prefix = files.Prefix();
  // Any root other than HKEY_LOCAL_MACHINE is addressed as HKCU.
  const std::string fullKey =
      std::string(root == HKEY_LOCAL_MACHINE ? "HKLM\\" : "HKCU\\") + std::string(key);
  // A failed `reg add` leaves Taken() false.
  if (!RunQuietly({"wine", "reg", "add", fullKey, "/f"}, prefix, timeoutSeconds)) return;

  // The export goes to the prefix's own temporary folder, a place both sides can name.
  const auto windowsTemp = files.ToNative("C:\\windows\\temp");
  if (!windowsTemp) return;
  // mkstemp replaces the six X's, making the file and reserving a unique name there.
  std::string exportName = (*windowsTemp / "korvane-XXXXXX").string();
  const int fd = mkstemp(exportName.data());
  if (fd < 0) return;
  // The file only reserves the name; `reg export /y` overwrites it.
  close(fd);
  const auto exportText = files.ToWindows(exportName);
  std::optional<std::string> lines;
  if (exportText &&
      RunQuietly({"wine", "reg", "export", fullKey, *exportText, "/y"}, prefix, timeoutSeconds)) {
    // The read is capped at 16 MiB.
    if (auto bytes = ReadWholeFile(exportName, 16 * 1024 * 1024))
      lines = ExportedValueLines(*bytes);
  }
  std::error_code ignored;
  // The export file is removed whether or not the export and read worked.
  fs::remove(exportName, ignored);
  if (!lines) return;

  std::string pattern = (fs::temp_directory_path(ignored) / "korvane-registry-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return;
  // folder_ is set before anything is written into it, so the destructor removes the folder even
  // when a later step fails.
  folder_ = pattern;
  // The exported lines come right after the empty section that WithHiveKey appends, so they become
  // that key's values.
  const std::string hive =
      WithHiveKey(std::string(kHiveHeader) + "\n", key, std::time(nullptr)) + *lines;
  const char* hiveName = root == HKEY_LOCAL_MACHINE ? "system.reg" : "user.reg";
  // When SaveWholeFile's result tests true, the constructor returns without a snapshot and Taken()
  // stays false.
  if (SaveWholeFile(folder_ / hiveName, hive)) return;
  snapshot_.emplace(folder_);
}

WineServerKey::~WineServerKey() {
  std::error_code ignored;
  // Errors while removing the folder are ignored.
  if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

}  // namespace setup
