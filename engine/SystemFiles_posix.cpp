/*
 * Realises the file services on POSIX with descriptors: reads at an offset through pread, sizes
 * and identities from the stat calls, and a second descriptor for the archive library. A file's
 * identity is its device and inode, so two names of one file compare equal. ReadAt never moves the
 * descriptor's offset, which the library shares when it was handed a dup.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/SystemFiles.h"

namespace setup::engine {
namespace {

std::optional<FileIdentity> IdentityOfStat(int result, const struct stat& info) {
  if (result != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

const char kNativeSeparators[] = "/";

bool ReadAt(NativeFile file, std::uint64_t offset, void* buffer, std::size_t size, int& error) {
  auto* at = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    // pread may return fewer bytes than asked; the loop goes on from where it stopped until size
    // is used up.
    const ssize_t got = pread(file, at, size, static_cast<off_t>(offset));
    // A read cut short by a signal is retried at the same offset; any other failure gives errno,
    // and 0 bytes means the file ended first, reported as error 0.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      error = got == 0 ? 0 : errno;
      return false;
    }
    at += got;
    offset += static_cast<std::uint64_t>(got);
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

std::uint64_t SizeOf(NativeFile file) {
  struct stat info;  // not a seek: the library's stream may share the descriptor's offset
  // A failed fstat or a size of zero or less reads as 0.
  return fstat(file, &info) == 0 && info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

bool IsFolder(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

std::unique_ptr<Descriptor> OpenArchiveFile(const char* path, int& error) {
  auto file = std::make_unique<Descriptor>(open(path, O_RDONLY | O_CLOEXEC));
  if (!file->valid()) error = errno;
  return file;
}

zip_t* OpenArchiveLibrary(NativeFile file, bool ownOffset, std::unique_ptr<Descriptor>&,
                          int& zipError, int& systemError) {
  // A description of its own is reopened through the descriptor, so that it is the very
  // file the others read.
  const int handed =
      ownOffset ? open(("/proc/self/fd/" + std::to_string(file)).c_str(), O_RDONLY | O_CLOEXEC)
                : dup(file);
  // Either way the library gets a descriptor of its own; dup shares the file offset with file, the
  // reopen does not.
  if (handed < 0) {
    zipError = ZIP_ER_OPEN;
    systemError = errno;
    return nullptr;
  }
  zip_t* archive = zip_fdopen(handed, ZIP_RDONLY, &zipError);
  // zip_fdopen takes the descriptor only when it succeeds, so on failure it is closed here;
  // zipError was set by the library.
  if (!archive) close(handed);
  return archive;
}

std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
  struct stat info;
  return IdentityOfStat(stat(path.c_str(), &info), info);
}

std::optional<FileIdentity> IdentityBelow(NativeFile folder, const std::string& name) {
  struct stat info;
  return IdentityOfStat(fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW), info);
}

std::optional<FileIdentity> IdentityOf(NativeFile file) {
  struct stat info;
  return IdentityOfStat(fstat(file, &info), info);
}

}  // namespace setup::engine
