// Where the setup log goes: the Windows temporary folder of the current user (on Linux,
// that of the prefix's user),
// where Windows installers leave their logs and support knows to look.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/base/FileSystem.h"

namespace setup {

// The Windows user name Wine gives the current user: $USER, else the login name.
std::string WineUserName();

// The folder (native path) for the setup log: the TEMP value of the user's environment
// in the prefix's registry, with %USERPROFILE%, %USERNAME%, %SystemDrive%, %SystemRoot%
// and %windir% expanded, when that folder exists; else C:\users\<user>\Temp or
// C:\users\<user>\AppData\Local\Temp, whichever exists, the first made when neither
// does. Only a folder inside the prefix serves, links followed; a folder is made only
// where no link leads the way, and nothing at all in a prefix without its dosdevices
// folder (one not made yet). No value when none can be had.
std::optional<std::filesystem::path> SetupLogFolder(const FileSystem& files);

}  // namespace setup
