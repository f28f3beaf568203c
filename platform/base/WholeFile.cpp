/*
 * Reads a whole regular file into memory under a size bound, and replaces a file by writing a
 * uniquely named temporary beside it, flushing it and renaming it over the target. Both work on
 * plain POSIX descriptors and report failure as no value or as an errno-based generic error code.
 * The writer copies the old file's permission bits and removes its temporary when any step fails.
 */
#include "platform/base/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace setup {
namespace {

std::error_code LastError() {
  return {errno, std::generic_category()};
}

// write may accept fewer bytes than asked, so the remainder is retried, and an interrupted call is
// repeated.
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

}  // namespace

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path,
                                         std::uintmax_t maxSize) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  struct stat info {};
  // The size is checked here and again after each read, since the file can grow while it is being
  // read.
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            static_cast<std::uintmax_t>(info.st_size) <= maxSize;
  char buffer[65536];
  while (ok) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // 0 is end of file and means success; a negative result other than EINTR fails the read.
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

std::error_code ReplaceFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  // A bare file name has an empty parent, which would leave no usable folder for the temporary or
  // the directory fsync.
  const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();

  struct stat old {};
  const bool replacing = ::stat(path.c_str(), &old) == 0;
  if (replacing && S_ISDIR(old.st_mode)) return std::make_error_code(std::errc::is_a_directory);

  std::filesystem::path temp;
  int fd = -1;
  // O_EXCL makes each name a claim: a name already taken gives EEXIST and the next counter value
  // is tried, up to 100 times; any other error returns at once.
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    // Appended piece by piece: GCC 12 at -O3 misreads "." + std::string as an overlapping copy.
    std::string name(".");
    name.append(path.filename().string()).append(".").append(std::to_string(::getpid()));
    name.append(".").append(std::to_string(counter++)).append(".tmp");
    temp = folder / name;
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return LastError();
  }
  if (fd < 0) return LastError();

  std::error_code error;
  // The mode is copied before the rename, so the new file never shows the temporary's own mode,
  // and fsync puts the bytes on disk before the name points at them.
  if (!WriteAll(fd, bytes) || (replacing && ::fchmod(fd, old.st_mode & 07777) != 0) ||
      ::fsync(fd) != 0)
    error = LastError();
  if (::close(fd) != 0 && !error) error = LastError();
  // rename swaps the entry in one step, so readers see either the whole old file or the whole new
  // one.
  if (!error && ::rename(temp.c_str(), path.c_str()) != 0) error = LastError();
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

}  // namespace setup
