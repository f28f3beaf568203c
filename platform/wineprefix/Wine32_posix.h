// 32-bit Windows programs under Wine: whether this machine's Wine starts them, and what
// a user whose Wine does not must do about it.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace setup {

// The tiny 32-bit Windows program that Setup ships beside itself to ask Wine.
std::filesystem::path Wine32ProbeProgram();

// The exit status by which the probe program says it ran.
inline constexpr int kWine32ProbeAnswer = 32;

// Runs the probe with wine in the prefix, for at most limit: true when it ran and
// answered. A Wine without its 32-bit part cannot start it.
bool WineRuns32BitPrograms(const std::filesystem::path& prefix, const std::filesystem::path& probe,
                           std::chrono::milliseconds limit = std::chrono::seconds(60));

// The commands that add 32-bit Wine on the distribution that os-release describes (the
// text of /etc/os-release); empty for a distribution whose way is not known here.
std::string Wine32Commands(std::string_view osRelease);

// What the user is told, in the window's language: the program is a 32-bit one, this
// Wine cannot start it, and how to add what it lacks.
std::string Missing32BitWineMessage(std::string_view osRelease);

}  // namespace setup
