#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/base/NoCase.h"
#include "platform/base/SysUtils.h"
#include "platform/base/SystemLibrary_win.h"
#include "platform/base/Translate.h"
#include "platform/base/WideText_win.h"
#include "platform/digest/Sha256.h"
#include "platform/zip/EngineLibrary.h"
#include "platform/zip/EngineTexts.h"

namespace setup {
namespace {

// The C library's error number for what the engine's reasons name alike on both platforms.
int ErrorNumberOf(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return 0;
  }
}

// The module's dependencies come from System32 only, never from the folder it lies in
// nor from the program's: a downloaded folder may hold anything. Beside Windows' known
// DLLs the engine imports bcrypt.dll alone (its build's import test holds it to that).
HMODULE LoadEngineModule(const std::wstring& path) {
  return static_cast<HMODULE>(LoadModuleWithSystemDependencies(path, {L"bcrypt.dll"}));
}

class HeldFile {
 public:
  explicit HeldFile(HANDLE handle) : handle_(handle) {}
  ~HeldFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Why a load failed, in the user's language; a code of no known kind by its number, as the
// system's own words for it would be in the system's language, not the window's.
std::string WindowsText(DWORD code) {
  if (const int error = ErrorNumberOf(code)) return LoadReasonText(error);
  switch (code) {
    case ERROR_MOD_NOT_FOUND:
    case ERROR_PROC_NOT_FOUND:
    case ERROR_DLL_NOT_FOUND:
      return MissingLibraryText();
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
    case ERROR_DLL_INIT_FAILED:
      return NotALibraryText();
    default:
      return SystemCodeText(code);
  }
}

}  // namespace

void EngineLibrary::Close() {
  if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
}

void* EngineLibrary::Symbol(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

std::int32_t EngineLibrary::LoadFailed(const std::string&, const std::string& shown) {
  return Fail(DZ_ERR_ENGINE_LOAD, Format(_("Cannot load the extraction engine %s: %s"), shown,
                                         WindowsText(GetLastError())));
}

std::int32_t EngineLibrary::OpenUnchecked(const std::string& target, const std::string& shown) {
  const std::wstring path = ApiPath(PathFromText(target));
  // A bare name is left to the system's search, which the process has narrowed to safe
  // places; a path loads that file, its dependencies from System32.
  handle_ = target.find_first_of("\\/") == std::string::npos ? LoadLibraryW(path.c_str())
                                                             : LoadEngineModule(path);
  return handle_ ? 0 : LoadFailed(target, shown);
}

// Checked and loaded as one act: the file is opened so that nobody may write, rename or
// delete it while it is held (FILE_SHARE_READ only), hashed through that handle, and
// loaded while the handle is still held, so the bytes that matched are the bytes that run.
std::int32_t EngineLibrary::OpenChecked(const std::string& target, const std::string& shown,
                                        std::string_view expectedDigest) {
  auto systemFailure = [&](DWORD code) {
    return Fail(DZ_ERR_ENGINE_LOAD,
                Format(_("Cannot load the extraction engine %s: %s"), shown, WindowsText(code)));
  };
  auto notAnEngine = [&] {
    return Fail(DZ_ERR_ENGINE_LOAD, Format(_("%s is not an extraction engine"), shown));
  };
  const std::wstring path = ApiPath(PathFromText(target));
  const HeldFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return systemFailure(GetLastError());
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return notAnEngine();
  const std::uint64_t size =
      static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
  if (size > kLargestEngine) return notAnEngine();
  const auto digest = DescriptorSha256Hex(file.get());
  if (!digest) return systemFailure(GetLastError());
  if (!EqualsNoCase(*digest, expectedDigest))
    return Fail(DZ_ERR_ENGINE_DIGEST,
                Format(_("The extraction engine %s is not the expected one"), shown));
  if (checked_) checked_(target);
  handle_ = LoadEngineModule(path);
  return handle_ ? 0 : LoadFailed(target, shown);
}

}  // namespace setup
