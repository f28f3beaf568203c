// The last part of Next on the data page: a shortcut to the program on the user's
// desktop, in the folder the user's shell folders name.
#include "install/DesktopShortcutPlatform.h"
#include "install/InstallSteps.h"
#include "platform/base/SysUtils.h"
#include "platform/log/SetupLog.h"
#include "platform/registry/Registry.h"

namespace setup {

std::optional<std::string> DesktopFolderInRegistry(const FileSystem& files) {
  TRegistry registry(files);
  registry.SetRootKey(HKEY_CURRENT_USER);
  if (!registry.OpenKey(kShellFoldersKey, true)) {
    LogShortcutNotMade("the user's Shell Folders key in the registry could not be opened");
    return std::nullopt;
  }
  return registry.ReadString("Desktop");
}

void InstallSteps::MakeDesktopShortcut(IWizardView& view) {
  view.BringFinishToFront();
  const auto desktop = ShellDesktopFolder(files_);
  if (!desktop) return;
  TShellLink& link = components_.shellLink;
  const std::string installFolder = InstallFolder(view.Drive());
  link.SetDescription("KORVANE");
  link.SetProgramFile(installFolder + "KORVANEMAIN.EXE");
  link.SetLinkFile(IncludeTrailingPathDelimiter(*desktop) + "KORVANE.lnk");
  // A write leaves a new file: a replaced one is a new entry, one rewritten in place has
  // a new change time; a read-only file that was kept is no new one.
  const auto before = files_.Identity(link.LinkFile());
  try {
    link.Write();
  } catch (const std::exception& error) {
    LogShortcutNotMade(error.what());
    throw;
  }
  // Saving passes over a file it cannot write; what is on disk tells.
  const auto after = files_.Identity(link.LinkFile());
  if (!after || after == before) {
    LogShortcutNotMade(link.LinkFile() + " could not be written");
    return;
  }
  LogShortcutMade(link.LinkFile());
  AfterShortcutMade(files_, installFolder, view);
}

}  // namespace setup
