// What the desktop needs to know of a Windows program file: the machine it was built
// for, and its largest icon. The file is outside input: every offset and size in it is
// checked against the file, and what is read is bounded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace setup {

inline constexpr std::uint16_t kMachineI386 = 0x014c;
inline constexpr std::uint16_t kMachineAmd64 = 0x8664;

// The machine type of the file's PE header; no value when it is not a PE file.
std::optional<std::uint16_t> PeMachine(const std::filesystem::path& file);

// The largest image of the program's first icon group (the icon Windows shows for it):
// a PNG file's bytes, or a device-independent bitmap with its mask, as icon resources
// hold them; the widest and then the deepest in colours wins. No value when the file
// has no icon or is malformed.
std::optional<std::string> PeLargestIcon(const std::filesystem::path& file);

// An icon image as PNG file bytes: a PNG image as it is (when its header reads), a
// bitmap (1, 4, 8, 24 or 32 bits a pixel, uncompressed, with its transparency mask)
// converted. No value for anything else, or for an image wider or higher than 1024.
std::optional<std::string> IconImageToPng(const std::string& image);

// The width of a PNG image, from its header.
std::optional<std::uint32_t> PngWidth(const std::string& png);

}  // namespace setup
