// What the desktop shortcut step does differently per platform.
#pragma once

#include <optional>
#include <string>

#include "platform/base/FileSystem.h"
#include "platform/view/WizardView.h"

namespace setup {

// The key below HKEY_CURRENT_USER that names the user's shell folders.
inline constexpr char kShellFoldersKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The desktop folder that the user's Shell Folders key names, or nothing when the key
// cannot be read (the reason is logged).
std::optional<std::string> ShellDesktopFolder(const FileSystem& files);
// Reads it from the registry that files hold; shared by both platforms' ShellDesktopFolder.
std::optional<std::string> DesktopFolderInRegistry(const FileSystem& files);

// What follows the shortcut, made or not: on Linux a launcher the Linux desktop can start
// and a menu entry.
void AfterShortcutStep(const FileSystem& files, const std::string& installFolder,
                       IWizardView& view);

}  // namespace setup
