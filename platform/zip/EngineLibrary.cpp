#include "platform/zip/EngineLibrary.h"

#include <dlfcn.h>

#include "platform/base/SysUtils.h"
#include "platform/base/Translate.h"

namespace setup {

EngineLibrary::~EngineLibrary() {
  Release();
}

void EngineLibrary::Release() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
  list_ = nullptr;
  extract_ = nullptr;
}

std::int32_t EngineLibrary::Fail(std::int32_t code, std::string message) {
  error_ = std::move(message);
  Release();
  return code;
}

std::int32_t EngineLibrary::Load(const FileSystem& files, std::string_view folder) {
  std::string shown = DZ_ENGINE_FILE_NAME;
  std::string target = DZ_ENGINE_FILE_NAME;
  if (!folder.empty()) {
    const std::string candidate = IncludeTrailingPathDelimiter(folder) + DZ_ENGINE_FILE_NAME;
    if (files.FileExists(candidate)) {
      if (auto native = files.ToNative(candidate)) {
        shown = candidate;
        target = native->string();
      }
    }
  }
  handle_ = dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* error = dlerror();
    // The loader names the native file; the user knows it by its Windows path.
    std::string reason = error ? error : "";
    if (const auto at = reason.find(target); at != std::string::npos && target != shown)
      reason.replace(at, target.size(), shown);
    return Fail(DZ_ERR_ENGINE_LOAD,
                Format(_("Cannot load the extraction engine %s: %s"), shown, reason));
  }
  // dlsym hands out object pointers; the engine's interface fixes what they point to.
  auto version = reinterpret_cast<dz_version_fn>(dlsym(handle_, DZ_VERSION_SYMBOL));
  list_ = reinterpret_cast<dz_list_fn>(dlsym(handle_, DZ_LIST_SYMBOL));
  extract_ = reinterpret_cast<dz_extract_fn>(dlsym(handle_, DZ_EXTRACT_SYMBOL));
  if (!version || !list_ || !extract_)
    return Fail(DZ_ERR_ENGINE_LOAD, Format(_("%s is not an extraction engine"), shown));
  const std::int32_t found = version();
  if (found < kLowestVersion || found > kHighestVersion)
    return Fail(DZ_ERR_ENGINE_VERSION,
                Format(_("The extraction engine %s has version %d; versions %d to %d are accepted"),
                       shown, found, kLowestVersion, kHighestVersion));
  return 0;
}

}  // namespace setup
