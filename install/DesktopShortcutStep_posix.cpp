// The desktop shortcut step on Linux: the Shell Folders key read through a running
// wineserver when one holds the registry, and beside the shortcut a launcher that the
// Linux desktop can start.
#include <filesystem>
#include <optional>

#include "install/DesktopShortcutPlatform.h"
#include "platform/base/WholeFile.h"
#include "platform/launcher/DesktopLauncher_posix.h"
#include "platform/launcher/LauncherTrust_posix.h"
#include "platform/launcher/PeImage_posix.h"
#include "platform/launcher/ProgramIcon_posix.h"
#include "platform/launcher/UserDesktop_posix.h"
#include "platform/log/SetupLog.h"
#include "platform/registry/WineServer_posix.h"
#include "platform/wineprefix/Wine32_posix.h"

namespace setup {

namespace {

void MarkTrusted(const std::filesystem::path& launcher) {
  const TrustOutcome trust = MarkLauncherTrusted(launcher);
  LogEvent(trust.marked ? "Launcher marked trusted through gio: " + trust.detail
                        : "Launcher not marked trusted: " + trust.detail);
}

// A Linux desktop cannot start a .lnk, and the prefix's desktop folder is often not the
// one it shows, nor do all desktops show desktop icons: a launcher goes on the Linux
// desktop and into the menu, where Wine puts its own, with the program's own icon, made
// whatever became of the shortcut: without them nothing would start the program. The
// desktop's launcher is marked trusted where the desktop keeps such a mark, as the
// desktops start no launcher otherwise. Like the shortcut's own failures, one that
// cannot be written goes unnoticed but for the log.
void PutLauncherOnLinuxDesktop(const FileSystem& files, const std::string& installFolder) {
  const auto desktop = UserDesktopFolder();
  const auto data = UserDataFolder();
  const auto workingFolder = files.ToNative(installFolder);
  const auto program = files.ToNative(installFolder + "KORVANEMAIN.EXE");
  std::error_code error;
  std::filesystem::path prefix =
      std::filesystem::absolute(files.Prefix(), error).lexically_normal();
  if (!workingFolder || !program || error)
    return LogLauncherNotMade("the install folder has no native path");
  if (!prefix.has_filename()) prefix = prefix.parent_path();
  const std::string icon =
      data ? InstallProgramIcon(*program, *data, "korvane") : kGenericProgramIcon;
  const WineLauncher launcher{"KORVANE",
                              prefix,
                              installFolder + "KORVANEMAIN.EXE",
                              *workingFolder,
                              icon,
                              {{"", "Korvane ordering program"},
                               {"nl", "Korvane-bestelprogramma"},
                               {"fr", "Programme de commande Korvane"}},
                              "Office;"};
  if (!desktop) {
    LogLauncherNotMade("no Linux desktop folder is known");
  } else if (WriteDesktopLauncher(*desktop, launcher)) {
    LogLauncherMade((*desktop / "KORVANE.desktop").string());
    MarkTrusted(*desktop / "KORVANE.desktop");
  } else {
    LogLauncherNotMade("it could not be written into " + desktop->string());
  }
  const std::filesystem::path menu = data ? *data / "applications" : std::filesystem::path();
  if (!data)
    LogEvent("Menu entry not made: no user data folder is known");
  else if (WriteDesktopLauncher(menu, launcher))
    LogEvent("Menu entry written: " + (menu / "KORVANE.desktop").string() + ", icon " + icon);
  else
    LogEvent("Menu entry not made: it could not be written into " + menu.string());
}

// Debian's wine starts a 32-bit program only with its 32-bit part, which a machine
// without the i386 architecture lacks; the program would then never start, so the
// user learns at once what to add.
void CheckWineStartsTheProgram(const FileSystem& files, const std::string& installFolder,
                               IWizardView& view) {
  const auto program = files.ToNative(installFolder + "KORVANEMAIN.EXE");
  if (!program || PeMachine(*program) != kMachineI386) return;
  LogEvent("KORVANEMAIN.EXE is a 32-bit Windows program; asking Wine whether it starts one");
  if (WineRuns32BitPrograms(files.Prefix(), Wine32ProbeProgram())) {
    LogEvent("Wine starts 32-bit programs");
    return;
  }
  constexpr std::uintmax_t kMaxOsRelease = 64 * 1024;
  const std::string message =
      Missing32BitWineMessage(ReadWholeFile("/etc/os-release", kMaxOsRelease).value_or(""));
  LogEvent("Wine cannot start 32-bit programs: " + message);
  view.ShowErrorBox("Setup", message, ErrorBoxKind::Error);
}

}  // namespace

// While a wineserver of the prefix runs, its memory holds the registry (WineServer.h).
std::optional<std::string> ShellDesktopFolder(const FileSystem& files) {
  if (!WineServerRunning(files.Prefix())) return DesktopFolderInRegistry(files);
  const WineServerKey running(files, HKEY_CURRENT_USER, kShellFoldersKey);
  if (!running.Taken()) {
    LogShortcutNotMade("the running wineserver did not give the user's Shell Folders key");
    return std::nullopt;
  }
  return DesktopFolderInRegistry(running.Files());
}

void AfterShortcutStep(const FileSystem& files, const std::string& installFolder,
                       IWizardView& view) {
  PutLauncherOnLinuxDesktop(files, installFolder);
  CheckWineStartsTheProgram(files, installFolder, view);
}

}  // namespace setup
