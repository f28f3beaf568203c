#include "engine/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace setup::engine {

namespace {
std::atomic<unsigned> counter{0};
}

int OutputFile::Create(const std::string& folder, const std::string& name) {
  destination_ = folder + "/" + name;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_ = folder + "/.dz" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    fd_ = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) return 0;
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
  if (rename(temporary_.c_str(), destination_.c_str()) != 0) return errno;
  temporary_.clear();
  return 0;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) close(fd_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

}  // namespace setup::engine
