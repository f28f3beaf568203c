/*
 * Turns a program file's largest icon into a PNG in the user's hicolor theme folder. PeLargestIcon
 * finds the image, IconImageToPng converts it, and PngWidth picks the size folder. Any failure
 * along the way, thrown or returned, yields kGenericProgramIcon.
 */
#include "platform/launcher/ProgramIcon_posix.h"

#include <array>

#include "platform/base/WholeFile.h"
#include "platform/launcher/PeImage_posix.h"

namespace fs = std::filesystem;

namespace setup {
namespace {

// The sizes of the hicolor theme's folders of fixed-size application icons.
constexpr std::array<std::uint32_t, 10> kThemeSizes = {16, 22, 24, 32, 48, 64, 96, 128, 256, 512};

// The theme folder for an image: the largest size it fills.
std::uint32_t ThemeSize(std::uint32_t side) {
  // Sizes below 16 still land in the 16 folder, 40 goes to 32 and 1024 to 512. The PNG itself is
  // written at its own width, not scaled.
  std::uint32_t chosen = kThemeSizes.front();
  for (const std::uint32_t size : kThemeSizes)
    if (size <= side) chosen = size;
  return chosen;
}

}  // namespace

std::string InstallProgramIcon(const fs::path& program, const fs::path& dataFolder,
                               std::string_view name) {
  try {
    const auto image = PeLargestIcon(program);
    const auto png = image ? IconImageToPng(*image) : std::nullopt;
    const auto width = png ? PngWidth(*png) : std::nullopt;
    if (!width) return kGenericProgramIcon;
    const std::string size = std::to_string(ThemeSize(*width));
    const fs::path folder = dataFolder / "icons" / "hicolor" / (size + "x" + size) / "apps";
    std::error_code error;
    fs::create_directories(folder, error);
    // A failed folder creation, or a true result from SaveWholeFile, answers the generic icon.
    if (error || SaveWholeFile(folder / (std::string(name) + ".png"), *png))
      return kGenericProgramIcon;
    return std::string(name);
  } catch (...) {
    return kGenericProgramIcon;
  }
}

}  // namespace setup
