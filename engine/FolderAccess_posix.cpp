#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/FolderAccess.h"

namespace setup::engine {

NativeFile OpenFolderPath(const std::string& path, int& error) {
  const int fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) error = errno;
  return fd < 0 ? kNoFile : fd;
}

// Folders are held as paths only: writing into a folder needs no right to list it.
NativeFile OpenFolderBelow(NativeFile parent, const std::string& name, int& error) {
  const int fd = openat(parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) return fd;
  error = errno;
  struct stat info;
  if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
    error = ELOOP;
  return kNoFile;
}

int MakeFolderBelow(NativeFile parent, const std::string& name) {
  return mkdirat(parent, name.c_str(), 0777) == 0 ? 0 : errno;
}

bool HasExactName(NativeFile folder, const std::string& name) {
  struct stat info;
  return fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

void ListNames(NativeFile folder, const std::function<void(const std::string&)>& each) {
  const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* dir = fdopendir(listing);
  if (!dir) {
    close(listing);
    return;
  }
  while (const dirent* item = readdir(dir)) each(item->d_name);
  closedir(dir);
}

bool RemoveFileBelow(NativeFile folder, const std::string& name) {
  return unlinkat(folder, name.c_str(), 0) == 0;
}

long CurrentProcessId() {
  return getpid();
}

bool ProcessHasEnded(long id) {
  return kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH;
}

}  // namespace setup::engine
