// The last part of Next on the data page: a shortcut to the program on the user's
// desktop, in the folder the user's shell folders name.
#include <exception>

#include "install/DesktopShortcutPlatform.h"
#include "install/InstallSteps.h"
#include "platform/base/Exception.h"
#include "platform/base/SysUtils.h"
#include "platform/base/Translate.h"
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
  try {
    return registry.ReadString("Desktop");
  } catch (const ERegistryException& error) {
    // The message names the wrong type; the user also needs to know where it lies and
    // what mends it.
    throw ERegistryException(
        error.Message() + ". " +
        _(N_("De waarde Desktop in HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\"
             "CurrentVersion\\Explorer\\Shell Folders is geen tekst (REG_SZ). Zet er met "
             "regedit het pad van uw bureaublad in, bijvoorbeeld C:\\Users\\<naam>\\Desktop, "
             "en voer Setup daarna opnieuw uit.")));
  }
}

void InstallSteps::MakeDesktopShortcut(IWizardView& view) {
  view.BringFinishToFront();
  const std::string installFolder = InstallFolder(view.Drive());
  // Whatever became of the shortcut, the program is installed: what else starts it is
  // made all the same, and an error of the shortcut's is reported after that.
  std::exception_ptr failure;
  try {
    WriteDesktopShortcut(installFolder);
  } catch (const std::exception& error) {
    LogShortcutNotMade(error.what());
    failure = std::current_exception();
  }
  AfterShortcutStep(files_, installFolder, view);
  if (failure) std::rethrow_exception(failure);
}

void InstallSteps::WriteDesktopShortcut(const std::string& installFolder) {
  const auto desktop = ShellDesktopFolder(files_);
  if (!desktop) return;
  TShellLink& link = components_.shellLink;
  link.SetDescription("KORVANE");
  link.SetProgramFile(installFolder + "KORVANEMAIN.EXE");
  link.SetLinkFile(IncludeTrailingPathDelimiter(*desktop) + "KORVANE.lnk");
  // A write leaves a new file: a replaced one is a new entry, one rewritten in place has
  // a new change time; a read-only file that was kept is no new one.
  const auto before = files_.Identity(link.LinkFile());
  link.Write();
  // Saving passes over a file it cannot write; what is on disk tells.
  const auto after = files_.Identity(link.LinkFile());
  if (!after || after == before) {
    const std::string folder = ExtractFilePath(link.LinkFile());
    LogShortcutNotMade(link.LinkFile() + " could not be written" +
                       (files_.DirectoryExists(folder)
                            ? std::string(after ? ": the file there is kept (read-only)" : "")
                            : ": the folder " + folder + " does not exist"));
    return;
  }
  LogShortcutMade(link.LinkFile());
}

}  // namespace setup
