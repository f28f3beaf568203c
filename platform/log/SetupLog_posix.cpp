/*
 * POSIX file helpers for the setup log: local time, a check that a file is the user's own,
 * exclusive creation of a new log, appending with retry on interruption, and closing.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/log/LogFile.h"

namespace setup::log_file {

std::tm LocalTime(std::time_t seconds) {
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

bool IsOwnRegularFile(const std::filesystem::path& path) {
  struct stat info {};
  // lstat judges a link itself rather than its target, so only a real regular file owned by the
  // running user counts.
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid();
}

Handle CreateNew(const std::filesystem::path& path, bool& exists) {
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_APPEND, 0600);
  // True only when the name was already taken, which tells the caller to try the next sequence
  // number rather than give up.
  exists = fd < 0 && errno == EEXIST;
  return fd;
}

std::int64_t Append(Handle file, std::string_view bytes) {
  for (;;) {
    const ssize_t done = ::write(static_cast<int>(file), bytes.data(), bytes.size());
    // An interrupted write is retried; any other failure returns a negative count, on which
    // WriteRaw stops.
    if (done < 0 && errno == EINTR) continue;
    return done;
  }
}

void Close(Handle file) {
  ::close(static_cast<int>(file));
}

}  // namespace setup::log_file
