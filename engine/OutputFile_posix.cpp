#include "engine/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "engine/FolderTree.h"

namespace setup::engine {

namespace {
std::atomic<unsigned> counter{0};

// Read-only as Wine shows it, without any write permission bit, and also a file this
// process may not write: the rule the program's other files follow.
bool IsReadOnly(int folder, const std::string& name, const struct stat& info) {
  return (info.st_mode & 0222) == 0 ||
         faccessat(folder, name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0;
}
}  // namespace

int OutputFile::Create(NativeFile folder, const std::string& name, bool, bool& readOnly) {
  folder_ = folder;
  destination_ = name;
  readOnly = false;
  struct stat old;
  const bool replacing =
      fstatat(folder, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
  if (replacing && IsReadOnly(folder, name, old)) {
    readOnly = true;
    return EACCES;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_ = TemporaryName(getpid(), counter++);
    fd_ = openat(folder, temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      if (replacing) {
        // Root may hand the file back to its owner; anyone else keeps it, and no error.
        [[maybe_unused]] const int owned = fchown(fd_, old.st_uid, old.st_gid);
        if (fchmod(fd_, old.st_mode & 07777) != 0) return errno;
      }
      return 0;
    }
    if (errno != EEXIST) break;
  }
  const int error = errno;
  temporary_.clear();
  return error;
}

int OutputFile::Write(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd_, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

int OutputFile::Commit(std::time_t modified) {
  const timespec times[2] = {{0, UTIME_OMIT}, {modified, 0}};
  futimens(fd_, times);  // a file without its stored time is still the right file
  const int closed = close(fd_);
  fd_ = -1;
  if (closed != 0) return errno;
  if (renameat(folder_, temporary_.c_str(), folder_, destination_.c_str()) != 0) return errno;
  temporary_.clear();
  return 0;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) close(fd_);
  if (!temporary_.empty()) unlinkat(folder_, temporary_.c_str(), 0);
}

}  // namespace setup::engine
