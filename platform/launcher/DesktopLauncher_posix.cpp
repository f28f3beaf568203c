/*
 * Builds the launcher's desktop entry, saves it as <folder>/<name>.desktop after creating the
 * folder, then adds execute bits; any failing step returns false.
 */
#include "platform/launcher/DesktopLauncher_posix.h"

#include <sys/stat.h>

#include "platform/base/WholeFile.h"

namespace fs = std::filesystem;

namespace setup {

bool WriteDesktopLauncher(const fs::path& folder, const WineLauncher& launcher) {
  const auto text = DesktopEntryText(launcher);
  if (!text) return false;
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return false;
  const fs::path file = folder / (launcher.name + ".desktop");
  if (SaveWholeFile(file, *text)) return false;
  // Executable for whoever may read it.
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return false;
  // Read bits shifted right by two become execute bits: 0644 turns 0755, 0600 turns 0700.
  return ::chmod(file.c_str(), (info.st_mode & 07777) | ((info.st_mode & 0444) >> 2)) == 0;
}

}  // namespace setup
