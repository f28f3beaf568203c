#include "platform/files/FileStream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/base/SysUtils.h"
#include "platform/base/Translate.h"
#include "platform/base/WholeFile.h"

namespace setup {
namespace {

constexpr std::int64_t kMiB = 1024 * 1024;
// Between two looks at the drive: a few hundred reads of a fast link at most.
constexpr std::int64_t kCheckInterval = 4 * kMiB;

[[noreturn]] void RaiseCreateError(std::string_view fileName) {
  throw EFCreateError(Format(_(N_("Cannot create file %s")), fileName));
}

// A size for the user: whole megabytes, or kilobytes below ten megabytes; rounded up
// for what is needed, down for what is there.
std::string SizeText(std::int64_t bytes, bool up) {
  const std::int64_t unit = bytes >= 10 * kMiB ? kMiB : 1024;
  const std::int64_t count =
      std::max<std::int64_t>(0, up ? (bytes + unit - 1) / unit : bytes / unit);
  return Format(unit == kMiB ? _(N_("%d MB")) : _(N_("%d KB")), count);
}

}  // namespace

std::int64_t SpaceKeptFree(std::int64_t driveBytes) {
  return std::min(driveBytes / 20, 256 * kMiB);
}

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
  fd_ = fd;
  fileName_ = std::string(fileName);
  native_ = *native;
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

std::int64_t TFileStream::Room(std::int64_t wanted, bool announced) const {
  struct statvfs drive {};
  // A drive that cannot tell its space is not held back; the write says what fails.
  if (::fstatvfs(fd_, &drive) != 0) return wanted;
  const auto block = static_cast<std::int64_t>(drive.f_frsize);
  const std::int64_t keep = SpaceKeptFree(static_cast<std::int64_t>(drive.f_blocks) * block);
  const std::int64_t room = static_cast<std::int64_t>(drive.f_bavail) * block - keep;
  if (wanted <= room) return room;
  const std::string usable = SizeText(written_ + std::max<std::int64_t>(room, 0), false);
  if (announced) {
    throw EDiskFull(Format(
        _(N_("Not enough free space on the drive for %s: the file needs %s, but only %s may be "
             "used so that %s stays free.")),
        fileName_, SizeText(wanted, true), usable, SizeText(keep, true)));
  }
  throw EDiskFull(Format(_(N_("Not enough free space on the drive for %s: the download grew "
                              "past the %s that may be used so that %s stays free.")),
                         fileName_, usable, SizeText(keep, true)));
}

void TFileStream::Expect(std::int64_t size) {
  unchecked_ = std::min(Room(size, true), kCheckInterval);
}

void TFileStream::WriteBuffer(const void* data, std::size_t size) {
  const auto count = static_cast<std::int64_t>(size);
  if (count > unchecked_) unchecked_ = std::min(Room(count, false), kCheckInterval);
  unchecked_ -= count;
  written_ += count;
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd_, bytes, size);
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
  if (fd_ < 0) return;
  std::error_code ignored;
  std::filesystem::remove(native_, ignored);
  ::close(fd_);
  fd_ = -1;
}

std::int64_t TFileStream::Size() const {
  struct stat info {};
  return ::fstat(fd_, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
}

}  // namespace setup
