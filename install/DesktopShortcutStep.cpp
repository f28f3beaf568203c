// The last part of Next on the data page: a shortcut to the program on the user's
// desktop, in the folder the user's shell folders name.
#include "install/InstallSteps.h"
#include "platform/base/SysUtils.h"
#include "platform/log/SetupLog.h"
#include "platform/registry/Registry.h"

namespace setup {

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
  link.SetDescription("KORVANE");
  link.SetProgramFile(InstallFolder(view.Drive()) + "KORVANEMAIN.EXE");
  link.SetLinkFile(IncludeTrailingPathDelimiter(registry.ReadString("Desktop")) + "KORVANE.lnk");
  try {
    link.Write();
  } catch (const std::exception& error) {
    LogShortcutNotMade(error.what());
    throw;
  }
  // Saving passes over a file it cannot write; what is on disk tells.
  if (files_.FileExists(link.LinkFile()))
    LogShortcutMade(link.LinkFile());
  else
    LogShortcutNotMade(link.LinkFile() + " could not be written");
}

}  // namespace setup
