// The last part of Next on the data page, on Windows: a shortcut to the program on the
// user's desktop, in the folder the user's shell folders name.
#include <windows.h>

#include <array>
#include <optional>

#include "install/InstallSteps.h"
#include "platform/base/SysUtils.h"
#include "platform/base/WideText.h"
#include "platform/log/SetupLog.h"

namespace setup {
namespace {

// Tells whether Write left a new link file: a replaced file is a new entry, one
// rewritten in place has a new write time. A read-only link that was kept is no new one.
std::optional<std::array<std::uint64_t, 3>> FileStamp(const FileSystem& files,
                                                      const std::string& path) {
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
  return std::array<std::uint64_t, 3>{
      info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
      (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
          info.ftLastWriteTime.dwLowDateTime};
}

}  // namespace

void InstallSteps::MakeDesktopShortcut(IWizardView& view) {
  view.BringFinishToFront();
  TRegistry registry(files_);
  registry.SetRootKey(HKEY_CURRENT_USER);
  if (!registry.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                        true)) {
    LogShortcutNotMade("the user's Shell Folders key in the registry could not be opened");
    return;
  }
  TShellLink& link = components_.shellLink;
  const std::string installFolder = InstallFolder(view.Drive());
  link.SetDescription("KORVANE");
  link.SetProgramFile(installFolder + "KORVANEMAIN.EXE");
  link.SetLinkFile(IncludeTrailingPathDelimiter(registry.ReadString("Desktop")) + "KORVANE.lnk");
  const auto before = FileStamp(files_, link.LinkFile());
  try {
    link.Write();
  } catch (const std::exception& error) {
    LogShortcutNotMade(error.what());
    throw;
  }
  // Saving passes over a file it cannot write; what is on disk tells.
  const auto after = FileStamp(files_, link.LinkFile());
  if (!after || after == before) {
    LogShortcutNotMade(link.LinkFile() + " could not be written");
    return;
  }
  LogShortcutMade(link.LinkFile());
}

}  // namespace setup
