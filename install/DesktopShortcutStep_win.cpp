// The desktop shortcut step on Windows: the registry is the system's own, and the
// shortcut is all there is to make.
#include <windows.h>

#include "install/DesktopShortcutPlatform.h"
#include "platform/base/WideText.h"

namespace setup {

std::optional<std::string> ShellDesktopFolder(const FileSystem& files) {
  return DesktopFolderInRegistry(files);
}

std::optional<FileStamp> StampOf(const FileSystem& files, const std::string& path) {
  const auto native = files.ToNative(path);
  if (!native) return std::nullopt;
  HANDLE file = CreateFileW(ApiPath(*native).c_str(), 0,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(file, &info) &&
                     !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  CloseHandle(file);
  if (!known) return std::nullopt;
  return FileStamp{info.dwVolumeSerialNumber,
                   (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
                   (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                       info.ftLastWriteTime.dwLowDateTime,
                   0};
}

void AfterShortcutStep(const FileSystem&, const std::string&, IWizardView&) {}

}  // namespace setup
