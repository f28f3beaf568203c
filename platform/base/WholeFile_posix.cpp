#include "platform/base/WholeFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace fs = std::filesystem;

namespace setup {
namespace {

std::error_code LastError() {
  return {errno, std::generic_category()};
}

std::error_code Error(std::errc code) {
  return std::make_error_code(code);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Follows a chain of symlinks to the entry that is finally written; a dangling link
// leads to the path its target will have.
std::optional<fs::path> FinalTarget(fs::path path) {
  for (int hops = 0; hops < 40; ++hops) {  // the kernel's own limit
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::error_code error;
    const fs::path target = fs::read_symlink(path, error);
    if (error) return std::nullopt;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return std::nullopt;
}

bool IsReadOnly(const fs::path& path, const struct stat& info) {
  return (info.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

// Errors that say the folder will not take the temporary file or the rename.
bool FolderRefuses(const std::error_code& error) {
  return error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
         error == std::errc::read_only_file_system;
}

// The atomic way. `old` describes the file being replaced, if any. `folderRefused` tells
// whether the failure came from the folder rather than from writing the bytes.
std::error_code ReplaceAtomically(const fs::path& path, std::string_view bytes,
                                  const struct stat* old, bool& folderRefused) {
  static std::atomic<unsigned> counter{0};
  const fs::path folder = path.parent_path().empty() ? "." : path.parent_path();
  folderRefused = false;

  RemoveStaleTemporaries(path);
  fs::path temp;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temp = folder / TemporaryName(path.filename().string(), counter++);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) {
      const std::error_code error = LastError();
      folderRefused = FolderRefuses(error);
      return error;
    }
  }
  if (fd < 0) return LastError();

  std::error_code error;
  if (old) {
    // Root may hand the file back to its owner; anyone else keeps it, and no error.
    [[maybe_unused]] const int owned = ::fchown(fd, old->st_uid, old->st_gid);
    if (::fchmod(fd, old->st_mode & 07777) != 0) error = LastError();
  }
  if (!error && (!WriteAll(fd, bytes) || ::fsync(fd) != 0)) error = LastError();
  if (::close(fd) != 0 && !error) error = LastError();
  if (!error && ::rename(temp.c_str(), path.c_str()) != 0) {
    error = LastError();
    folderRefused = FolderRefuses(error);  // a sticky folder guards others' files
  }
  if (error) {
    ::unlink(temp.c_str());
    return error;
  }
  // Makes the rename itself durable.
  if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

// Reserves the blocks for size bytes of the open file without changing what it holds.
// A file system without reservations gets them by the only way left, which writes
// nothing but the zero bytes past the old end that the rewrite overwrites anyway.
std::error_code Reserve(int fd, const struct stat& info, std::size_t size) {
  if (size == 0) return {};
  if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) return {};
  if (errno != EOPNOTSUPP && errno != ENOSYS) {
    const std::error_code error = LastError();
    // Gives back what a partial reservation took beyond the end, where the file system
    // keeps it.
    [[maybe_unused]] const int cut = ::ftruncate(fd, info.st_size);
    return error;
  }
  if (static_cast<off_t>(size) <= info.st_size) return {};
  const int result = ::posix_fallocate(fd, info.st_size, static_cast<off_t>(size) - info.st_size);
  if (result == 0) return {};
  [[maybe_unused]] const int cut = ::ftruncate(fd, info.st_size);
  return {result, std::generic_category()};
}

// The room for the new bytes is reserved before the first one is written: a full disk or
// a quota then refuses the write while the file still holds all its old bytes, instead
// of leaving new lines over old ones. The reservation keeps the file's size, so a refusal
// changes nothing a reader sees; the bytes come first, then the cut.
std::error_code RewriteInPlace(const fs::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return LastError();
  struct stat info {};
  std::error_code error;
  if (::fstat(fd, &info) != 0)
    error = LastError();
  else if (!S_ISREG(info.st_mode))
    error = Error(std::errc::invalid_argument);  // swapped since it was looked at
  else if (const std::error_code reserved = Reserve(fd, info, bytes.size()); reserved)
    error = reserved;
  else if (!WriteAll(fd, bytes) || ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 ||
           ::fsync(fd) != 0)
    error = LastError();
  if (::close(fd) != 0 && !error) error = LastError();
  return error;
}

}  // namespace

std::string TemporaryName(std::string_view name, unsigned attempt) {
  // Appended piece by piece: GCC 12 at -O3 misreads "." + std::string as an overlapping copy.
  std::string temp(".");
  temp.append(name).append(".").append(std::to_string(::getpid()));
  temp.append(".").append(std::to_string(attempt)).append(".tmp");
  return temp;
}

void RemoveStaleTemporaries(const fs::path& path) {
  // Appended piece by piece, as in TemporaryName.
  std::string prefix(".");
  prefix.append(path.filename().string()).append(".");
  const fs::path folder = path.parent_path().empty() ? "." : path.parent_path();
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  // A folder with a crowd of entries is not searched to its end: a bound on the work.
  int looked = 0;
  for (; !error && entries != fs::directory_iterator() && looked < 100000;
       entries.increment(error), ++looked) {
    const std::string name = entries->path().filename().string();
    if (!name.starts_with(prefix) || !name.ends_with(".tmp")) continue;
    const std::string_view middle =
        std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - 4);
    const std::size_t dot = middle.find('.');
    if (dot == 0 || dot == std::string_view::npos) continue;
    const std::string_view process = middle.substr(0, dot);
    const std::string_view attempt = middle.substr(dot + 1);
    const auto digits = [](std::string_view text) {
      return !text.empty() && text.size() < 10 &&
             text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!digits(process) || !digits(attempt)) continue;
    const auto pid = static_cast<pid_t>(std::stol(std::string(process)));
    if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    struct stat info {};
    if (::lstat(entries->path().c_str(), &info) == 0 && S_ISREG(info.st_mode))
      ::unlink(entries->path().c_str());
  }
}

std::optional<std::string> ReadWholeFile(const fs::path& path, std::uintmax_t maxSize) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  // O_NONBLOCK in case a FIFO took the file's place since: opening it would wait for a
  // writer. The flag changes nothing for a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            static_cast<std::uintmax_t>(info.st_size) <= maxSize;
  char buffer[65536];
  while (ok) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
    ok = bytes.size() <= maxSize;
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return bytes;
}

std::error_code SaveWholeFile(const fs::path& path, std::string_view bytes) {
  const auto target = FinalTarget(path);
  if (!target) return Error(std::errc::too_many_symbolic_link_levels);

  struct stat old {};
  const bool exists = ::stat(target->c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) return Error(std::errc::is_a_directory);
  if (exists && !S_ISREG(old.st_mode)) return Error(std::errc::invalid_argument);
  if (exists && IsReadOnly(*target, old)) return Error(std::errc::permission_denied);

  bool folderRefused = false;
  const std::error_code error =
      ReplaceAtomically(*target, bytes, exists ? &old : nullptr, folderRefused);
  if (error && folderRefused && exists) return RewriteInPlace(*target, bytes);
  return error;
}

}  // namespace setup
