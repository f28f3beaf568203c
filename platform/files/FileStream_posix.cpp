// The download's file on POSIX systems: a descriptor locked with flock, the drive's
// space from fstatvfs.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/Translate.h"
#include "platform/files/FileStream.h"

namespace setup {

TFileStream::TFileStream(const FileSystem& files, std::string_view fileName, Mode) {
  const auto native = files.ToNative(fileName);
  if (!native) RaiseCreateError(fileName);
  // Opened without truncating so that a file locked by someone else keeps its bytes;
  // it is emptied only once the lock is ours.
  const int fd = ::open(native->c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) RaiseCreateError(fileName);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    RaiseCreateError(fileName);
  }
  file_ = fd;
  fileName_ = std::string(fileName);
  native_ = *native;
}

TFileStream::~TFileStream() {
  if (file_ >= 0) ::close(static_cast<int>(file_));
}

bool TFileStream::DriveSpace(std::int64_t& total, std::int64_t& available) const {
  struct statvfs drive {};
  if (::fstatvfs(static_cast<int>(file_), &drive) != 0) return false;
  const auto block = static_cast<std::int64_t>(drive.f_frsize);
  total = static_cast<std::int64_t>(drive.f_blocks) * block;
  available = static_cast<std::int64_t>(drive.f_bavail) * block;
  return true;
}

void TFileStream::WriteAll(const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(static_cast<int>(file_), bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw EWriteError(_(N_("Stream write error")));
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

void TFileStream::Discard() {
  if (file_ < 0) return;
  std::error_code ignored;
  std::filesystem::remove(native_, ignored);
  ::close(static_cast<int>(file_));
  file_ = -1;
}

std::int64_t TFileStream::Size() const {
  struct stat info {};
  return ::fstat(static_cast<int>(file_), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
}

}  // namespace setup
