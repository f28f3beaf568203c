// The icon of an installed Windows program, as the Linux desktop shows it: taken from
// the program file into the user's icon theme folder, as Wine does for the programs it
// puts in the menu.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace setup {

// The theme icon for a program without an icon of its own.
inline constexpr char kGenericProgramIcon[] = "application-x-executable";

// Writes the program's largest icon as <dataFolder>/icons/hicolor/<n>x<n>/apps/<name>.png,
// at the largest of the theme's sizes that it fills, and answers name; answers
// kGenericProgramIcon when the program has no icon that reads, or it cannot be written.
// Never raises.
std::string InstallProgramIcon(const std::filesystem::path& program,
                               const std::filesystem::path& dataFolder, std::string_view name);

}  // namespace setup
