// Puts a launcher for a Windows program on the user's Linux desktop.
#pragma once

#include <filesystem>

#include "platform/launcher/DesktopEntry_posix.h"

namespace setup {

// Writes <folder>/<name>.desktop, creating the folder when missing, and makes it
// executable, as desktops start only launchers that are. The file is written by the
// same rules as the program's other files (a read-only one is left alone). False when
// nothing could be written; never raises.
bool WriteDesktopLauncher(const std::filesystem::path& folder, const WineLauncher& launcher);

}  // namespace setup
