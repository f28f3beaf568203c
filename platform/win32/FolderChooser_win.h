// The system's folder chooser: the shell's file dialog picking folders.
#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace setup {

// Chooses a folder, starting at a native folder; no value when the user cancels.
using FolderChooser = std::function<std::optional<std::filesystem::path>(
    HWND owner, const std::filesystem::path& start)>;

// IFileOpenDialog with FOS_PICKFOLDERS; needs the component-object services of the
// calling thread.
std::optional<std::filesystem::path> ChooseFolderWithShell(HWND owner,
                                                           const std::filesystem::path& start);

}  // namespace setup
