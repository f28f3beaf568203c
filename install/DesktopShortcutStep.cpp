// The last part of Next on the data page: a shortcut to the program on the user's
// desktop, in the folder the user's shell folders name, and beside it a launcher that
// the Linux desktop can start.
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <tuple>

#include "install/InstallSteps.h"
#include "platform/base/SysUtils.h"
#include "platform/launcher/DesktopLauncher.h"
#include "platform/launcher/UserDesktop.h"
#include "platform/log/SetupLog.h"
#include "platform/registry/Registry.h"
#include "platform/registry/WineServer.h"

namespace setup {
namespace {

// Tells whether Write left a new link file: a replaced file is a new entry, one
// rewritten in place has a new change time. A read-only link that was kept is no new one.
std::optional<std::tuple<dev_t, ino_t, time_t, long>> FileStamp(const FileSystem& files,
                                                                const std::string& path) {
  const auto native = files.ToNative(path);
  struct stat info {};
  if (!native || ::stat(native->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return std::tuple{info.st_dev, info.st_ino, info.st_ctim.tv_sec, info.st_ctim.tv_nsec};
}

// A Linux desktop cannot start a .lnk, and the prefix's desktop folder is often not the
// one it shows. Like the shortcut's own failures, one that cannot be written goes
// unnoticed.
void PutLauncherOnLinuxDesktop(const FileSystem& files, const std::string& installFolder) {
  const auto desktop = UserDesktopFolder();
  const auto workingFolder = files.ToNative(installFolder);
  std::error_code error;
  std::filesystem::path prefix =
      std::filesystem::absolute(files.Prefix(), error).lexically_normal();
  if (!desktop) return LogLauncherNotMade("no Linux desktop folder is known");
  if (!workingFolder || error) return LogLauncherNotMade("the install folder has no native path");
  if (!prefix.has_filename()) prefix = prefix.parent_path();
  if (WriteDesktopLauncher(*desktop,
                           {"KORVANE", prefix, installFolder + "KORVANEMAIN.EXE", *workingFolder}))
    LogLauncherMade((*desktop / "KORVANE.desktop").string());
  else
    LogLauncherNotMade("it could not be written into " + desktop->string());
}

}  // namespace

void InstallSteps::MakeDesktopShortcut(IWizardView& view) {
  view.BringFinishToFront();
  // While a wineserver of the prefix runs, its memory holds the registry (WineServer.h).
  std::optional<WineServerKey> running;
  if (WineServerRunning(files_.Prefix()))
    running.emplace(files_, HKEY_CURRENT_USER,
                    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
  if (running && !running->Taken()) {
    LogShortcutNotMade("the running wineserver did not give the user's Shell Folders key");
    return;
  }
  TRegistry registry(running ? running->Files() : files_);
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
  PutLauncherOnLinuxDesktop(files_, installFolder);
}

}  // namespace setup
