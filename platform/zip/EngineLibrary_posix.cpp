#include "platform/zip/EngineLibrary.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

#include "engine/Descriptor.h"
#include "platform/base/NoCase.h"
#include "platform/base/SysUtils.h"
#include "platform/base/Translate.h"
#include "platform/digest/Sha256.h"
#include "platform/zip/EngineTexts.h"

namespace setup {
namespace {

constexpr std::size_t kNameAttempts = 16;

std::string SealedName(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

void EngineLibrary::Close() {
  if (handle_) dlclose(handle_);
}

void* EngineLibrary::Symbol(const char* name) const {
  return dlsym(handle_, name);
}

std::int32_t EngineLibrary::LoadFailed(const std::string& target, const std::string& shown) {
  // The loader says why only in its own English words, which begin with the file it could
  // not open: the engine itself, or a library it needs.
  const char* error = dlerror();
  const std::string words = error ? error : "";
  const bool unopened = words.find("cannot open shared object file") != std::string::npos;
  const std::string reason = !unopened                     ? NotALibraryText()
                             : words.rfind(target, 0) == 0 ? LoadReasonText(ENOENT)
                                                           : MissingLibraryText();
  return Fail(DZ_ERR_ENGINE_LOAD,
              Format(_("Cannot load the extraction engine %s: %s"), shown, reason));
}

// The file is copied into a sealed memory file: once sealed nobody can change it, so the
// digest taken of it holds for the module the loader then maps from it.
std::int32_t EngineLibrary::OpenChecked(const std::string& target, const std::string& shown,
                                        std::string_view expectedDigest) {
  auto systemFailure = [&](int error) {
    return Fail(DZ_ERR_ENGINE_LOAD, Format(_("Cannot load the extraction engine %s: %s"), shown,
                                           LoadReasonText(error)));
  };
  auto notAnEngine = [&] {
    return Fail(DZ_ERR_ENGINE_LOAD, Format(_("%s is not an extraction engine"), shown));
  };
  // Non-blocking, so that a pipe put in the engine's place cannot hold the window.
  const engine::Descriptor file(open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) return systemFailure(errno);
  struct stat info;
  if (fstat(file.get(), &info) != 0) return systemFailure(errno);
  if (!S_ISREG(info.st_mode)) return notAnEngine();
  const engine::Descriptor memory(
      memfd_create(DZ_ENGINE_FILE_NAME, MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (memory.get() < 0) return systemFailure(errno);
  std::vector<char> buffer(256 * 1024);
  std::size_t copied = 0;
  for (;;) {
    const ssize_t got = read(file.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return systemFailure(errno);
    if (got == 0) break;
    copied += static_cast<std::size_t>(got);
    if (copied > kLargestEngine) return notAnEngine();
    if (!WriteAll(memory.get(), buffer.data(), static_cast<std::size_t>(got)))
      return systemFailure(errno);
  }
  if (fcntl(memory.get(), F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) !=
      0)
    return systemFailure(errno);
  const auto digest = DescriptorSha256Hex(memory.get());
  if (!digest) return systemFailure(errno);
  if (!EqualsNoCase(*digest, expectedDigest))
    return Fail(DZ_ERR_ENGINE_DIGEST,
                Format(_("The extraction engine %s is not the expected one"), shown));
  if (checked_) checked_(target);
  // The loader opens files by name only, and the sealed copy has a name only under /proc.
  // Loading the installed file instead would undo the check, so without /proc the load
  // fails, saying so.
  struct stat route;
  if (stat(SealedName(memory.get()).c_str(), &route) != 0)
    return Fail(DZ_ERR_ENGINE_LOAD,
                Format(_("Cannot load the extraction engine %s: the proc file system, through "
                         "which it is loaded from its checked copy in memory, is not mounted"),
                       shown));
  // The loader knows modules by the name they were opened under: should a module that an
  // earlier operation opened under this descriptor's name still be loaded, the sealed copy
  // is opened under another number, never taken for that one.
  std::deque<engine::Descriptor> others;
  int number = memory.get();
  for (std::string sealed = SealedName(number);; sealed = SealedName(number)) {
    if (void* earlier = dlopen(sealed.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
      dlclose(earlier);
      others.emplace_back(fcntl(memory.get(), F_DUPFD_CLOEXEC, number + 1));
      number = others.back().get();
      if (number < 0 || others.size() > kNameAttempts) return systemFailure(EMFILE);
      continue;
    }
    handle_ = dlopen(sealed.c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle_ ? 0 : LoadFailed(sealed, shown);
  }
}

std::int32_t EngineLibrary::OpenUnchecked(const std::string& target, const std::string& shown) {
  handle_ = dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
  return handle_ ? 0 : LoadFailed(target, shown);
}

}  // namespace setup
