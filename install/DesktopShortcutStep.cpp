// The last part of Next on the data page: a shortcut to the program on the user's
// desktop, in the folder the user's shell folders name.
#include <optional>

#include "install/InstallSteps.h"
#include "platform/base/SysUtils.h"
#include "platform/registry/Registry.h"
#include "platform/registry/WineServer.h"

namespace setup {

void InstallSteps::MakeDesktopShortcut(IWizardView& view) {
  view.BringFinishToFront();
  // While a wineserver of the prefix runs, its memory holds the registry (WineServer.h).
  std::optional<WineServerKey> running;
  if (WineServerRunning(files_.Prefix()))
    running.emplace(files_, HKEY_CURRENT_USER,
                    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
  if (running && !running->Taken()) return;
  TRegistry registry(running ? running->Files() : files_);
  registry.SetRootKey(HKEY_CURRENT_USER);
  if (!registry.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                        true))
    return;
  TShellLink& link = components_.shellLink;
  link.SetDescription("KORVANE");
  link.SetProgramFile(InstallFolder(view.Drive()) + "KORVANEMAIN.EXE");
  link.SetLinkFile(IncludeTrailingPathDelimiter(registry.ReadString("Desktop")) + "KORVANE.lnk");
  link.Write();
}

}  // namespace setup
