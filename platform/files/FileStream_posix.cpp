// The download's file on POSIX systems: a descriptor locked with flock, the drive's
// space from fstatvfs.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/SysUtils.h"
#include "platform/base/Translate.h"
#include "platform/base/WholeFile.h"
#include "platform/files/FileStream.h"

namespace setup {

TFileStream::TFileStream(const FileSystem& files, std::string_view fileName, Mode) {
  const auto native = files.ToNative(fileName);
  if (!native) RaiseCreateError(fileName);
  // A file held by another user of the lock keeps its bytes: it is looked at without
  // following a link and without waiting on a FIFO, and only a regular file is locked.
  const int held = ::open(native->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (held >= 0) {
    struct stat info {};
    const bool locked =
        ::fstat(held, &info) == 0 && S_ISREG(info.st_mode) && ::flock(held, LOCK_EX | LOCK_NB) != 0;
    ::close(held);
    if (locked) RaiseCreateError(fileName);
  }
  // The download goes into a new file of our own, put in the name's place at once: a
  // link planted under the name (symbolic or hard) is replaced, never written through,
  // and the name holds an empty file from here on, as an emptied one would be.
  const std::filesystem::path folder =
      native->parent_path().empty() ? std::filesystem::path(".") : native->parent_path();
  RemoveStaleTemporaries(*native);
  int fd = -1;
  std::filesystem::path temp;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temp = folder / TemporaryName(native->filename().string(), static_cast<unsigned>(attempt));
    fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) RaiseCreateError(fileName);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(temp.c_str(), native->c_str()) != 0) {
    ::unlink(temp.c_str());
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
    if (written < 0 && (errno == ENOSPC || errno == EDQUOT)) {
      // Another program took the space the drive seemed to have.
      throw EDiskFull(Format(_(N_("Not enough free space on the drive for %s: the drive "
                                  "filled up during the download.")),
                             fileName_));
    }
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
