// Where the user's Linux desktop keeps its launchers: the desktop folder named in the
// user's user-dirs.dirs, else ~/Desktop.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace setup {

// XDG_DESKTOP_DIR of $XDG_CONFIG_HOME/user-dirs.dirs (~/.config when that is not an
// absolute path), else $HOME/Desktop. No value when $HOME is not an absolute path.
std::optional<std::filesystem::path> UserDesktopFolder();

// The folder the last valid XDG_DESKTOP_DIR line of a user-dirs.dirs text names: a
// quoted "$HOME/..." (below home) or an absolute path, read as the shell reads it
// (backslash escapes of double quotes, a comment after the value). No value when no
// line names one.
std::optional<std::filesystem::path> DesktopDirFromUserDirs(std::string_view contents,
                                                            const std::filesystem::path& home);

// The user's data folder, where menu entries and icons of the user's own programs go:
// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share. No value when $HOME
// is not an absolute path either.
std::optional<std::filesystem::path> UserDataFolder();

}  // namespace setup
