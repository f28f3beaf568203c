#include "platform/files/FileStream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/base/SysUtils.h"
#include "platform/base/Translate.h"

namespace setup {
namespace {

[[noreturn]] void RaiseCreateError(std::string_view fileName) {
  throw EFCreateError(Format(_(N_("Cannot create file %s")), fileName));
}

}  // namespace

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
  fd_ = fd;
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

void TFileStream::WriteBuffer(const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd_, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw EWriteError(_(N_("Stream write error")));
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

std::int64_t TFileStream::Size() const {
  struct stat info {};
  return ::fstat(fd_, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
}

}  // namespace setup
