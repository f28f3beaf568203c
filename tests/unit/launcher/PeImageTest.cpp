// The program file's machine and icon, read from the demo's real Windows programs (made
// by mingw-w64 and windres) and from crafted and damaged copies of them; icon bitmaps
// converted to PNG and read back with zlib.
#include "platform/launcher/PeImage_posix.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "platform/launcher/ProgramIcon_posix.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace setup {
namespace {

const fs::path kProgram64 = SETUP_BINARY_DIR "/demo/content/main/KORVANEMAIN.EXE";
const fs::path kProgram32 = SETUP_BINARY_DIR "/demo/content-i386/main/KORVANEMAIN.EXE";
const fs::path kNoIcon = SETUP_BINARY_DIR "/app/wine32-probe.exe";

std::uint32_t Big(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Whether a PNG's chunks are whole, each with its right check sum, from IHDR to IEND.
bool ChunksIntact(const std::string& png) {
  if (png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) return false;
  std::string last;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = Big(png, at);
    if (at + 12 + length > png.size()) return false;
    const std::string typed = png.substr(at + 4, 4 + length);
    if (crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())) !=
        Big(png, at + 8 + length))
      return false;
    if (at == 8 && typed.substr(0, 4) != "IHDR") return false;
    last = typed.substr(0, 4);
    at += 12 + length;
  }
  return last == "IEND";
}

// Reads a PNG back as a reader would: every chunk's check sum, then the pixels (RGBA,
// 8 bits, unfiltered rows, as the converter writes them).
struct Decoded {
  std::uint32_t width = 0, height = 0;
  std::string rgba;
};
std::optional<Decoded> DecodePng(const std::string& png) {
  if (png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) return std::nullopt;
  Decoded out;
  std::string packed;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = Big(png, at);
    if (at + 12 + length > png.size()) return std::nullopt;
    const std::string typed = png.substr(at + 4, 4 + length);
    const auto sum =
        crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
    if (sum != Big(png, at + 8 + length)) return std::nullopt;
    const std::string type = typed.substr(0, 4), data = typed.substr(4);
    if (type == "IHDR") {
      out.width = Big(data, 0);
      out.height = Big(data, 4);
      if (data.substr(8, 5) != std::string("\x08\x06\x00\x00\x00", 5)) return std::nullopt;
    }
    if (type == "IDAT") packed += data;
    at += 12 + length;
  }
  uLongf size = out.height * (out.width * 4 + 1);
  std::string raw(size, '\0');
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &size,
                 reinterpret_cast<const Bytef*>(packed.data()), packed.size()) != Z_OK ||
      size != raw.size())
    return std::nullopt;
  for (std::uint32_t y = 0; y < out.height; ++y) {
    if (raw[y * (out.width * 4 + 1)] != '\0') return std::nullopt;
    out.rgba += raw.substr(y * (out.width * 4 + 1) + 1, out.width * 4);
  }
  return out;
}

std::string Le(std::uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
  return out;
}

// A bitmap as an icon resource holds it: header (height counting the mask), palette,
// colour rows and mask rows, bottom up.
std::string Bitmap(std::uint32_t width, std::uint32_t height, int bits, const std::string& palette,
                   const std::string& colourRows, const std::string& maskRows) {
  return Le(40, 4) + Le(width, 4) + Le(height * 2, 4) + Le(1, 2) +
         Le(static_cast<std::uint32_t>(bits), 2) + Le(0, 4) + Le(0, 4) + Le(0, 4) + Le(0, 4) +
         Le(0, 4) + Le(0, 4) + palette + colourRows + maskRows;
}

TEST(PeImage, TheDemoProgramsMachinesAndIcons) {
  EXPECT_EQ(PeMachine(kProgram64), kMachineAmd64);
  EXPECT_EQ(PeMachine(kProgram32), kMachineI386);
  for (const auto& program : {kProgram64, kProgram32}) {
    SCOPED_TRACE(program);
    const auto icon = PeLargestIcon(program);
    ASSERT_TRUE(icon);
    const auto png = IconImageToPng(*icon);
    ASSERT_TRUE(png);
    EXPECT_TRUE(ChunksIntact(*png));  // a PNG icon image is kept as it is
  }
  EXPECT_EQ(PngWidth(*IconImageToPng(*PeLargestIcon(kProgram64))), 256u);
  EXPECT_EQ(PeMachine(kNoIcon), kMachineI386);
  EXPECT_EQ(PeLargestIcon(kNoIcon), std::nullopt);
}

// Every cut of the file and a damaged byte in each part of its headers and resource
// table: a clear "none" or a bounded answer, never a read outside the file.
TEST(PeImage, DamagedFilesAreReadWithinTheirBounds) {
  test::TempDir tmp;
  const std::string whole = test::ReadFile(kProgram64);
  const fs::path copy = tmp / "copy.exe";
  for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{0x3f},
                             std::size_t{0x40}, std::size_t{0x84}, std::size_t{0x100},
                             std::size_t{0x200}, whole.size() / 2, whole.size() - 1}) {
    test::WriteFile(copy, whole.substr(0, length));
    (void)PeMachine(copy);
    const auto icon = PeLargestIcon(copy);
    if (icon) {
      EXPECT_LE(icon->size(), whole.size());
    }
  }
  for (std::size_t at = 0; at < 0x400 && at < whole.size(); at += 3) {
    for (const char value : {'\x00', '\xff', '\x7f'}) {
      std::string damaged = whole;
      damaged[at] = value;
      test::WriteFile(copy, damaged);
      const auto icon = PeLargestIcon(copy);
      if (icon) {
        EXPECT_LE(icon->size(), whole.size());
        (void)IconImageToPng(*icon);
      }
    }
  }
  test::WriteFile(copy, "MZ not a program");
  EXPECT_EQ(PeMachine(copy), std::nullopt);
  EXPECT_EQ(PeMachine(tmp / "missing.exe"), std::nullopt);
  EXPECT_EQ(PeMachine(tmp.Path()), std::nullopt);
}

TEST(PeImage, BitmapsBecomePngsWithTheirMaskAsTransparency) {
  // 2 x 2 at 4 bits: palette black, red; top row red red, bottom row black red, the
  // bottom-left pixel masked out.
  const std::string palette = Le(0x000000, 4) + Le(0xff0000, 4) + std::string(14 * 4, '\0');
  const std::string colours = std::string("\x01\x00\x00\x00", 4) +  // bottom: black, red
                              std::string("\x11\x00\x00\x00", 4);   // top: red, red
  const std::string mask = std::string("\x80\x00\x00\x00", 4) + std::string(4, '\0');
  const auto png = IconImageToPng(Bitmap(2, 2, 4, palette, colours, mask));
  ASSERT_TRUE(png);
  const auto decoded = DecodePng(*png);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 2u);
  EXPECT_EQ(decoded->height, 2u);
  const std::string red("\xff\x00\x00\xff", 4);
  EXPECT_EQ(decoded->rgba, red + red + std::string("\x00\x00\x00\x00", 4) + red);

  // 32 bits with an alpha channel of its own: the mask is not used.
  const std::string pixel = std::string("\x30\x20\x10\x80", 4);  // blue, green, red, alpha
  const auto deep = IconImageToPng(Bitmap(1, 1, 32, "", pixel, std::string(4, '\xff')));
  ASSERT_TRUE(deep);
  EXPECT_EQ(DecodePng(*deep)->rgba, std::string("\x10\x20\x30\x80", 4));

  const struct {
    const char* name;
    std::string image;
  } refused[] = {
      {"empty", ""},
      {"short header", std::string(20, '\0')},
      {"compressed", Bitmap(1, 1, 32, "", pixel, "").replace(16, 4, Le(1, 4))},
      {"sixteen bits", Bitmap(1, 1, 16, "", std::string(4, '\0'), "")},
      {"too wide", Bitmap(5000, 1, 32, "", std::string(4, '\0'), "")},
      {"rows missing", Bitmap(4, 4, 32, "", std::string(8, '\0'), "")},
      {"PNG too high", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x10\0\0\x10\0", 24)},
  };
  for (const auto& row : refused) EXPECT_EQ(IconImageToPng(row.image), std::nullopt) << row.name;
}

// The icon lands in the user's hicolor theme under the size it fills; a program
// without one gets the generic theme icon.
TEST(ProgramIcon, GoesIntoTheUsersHicolorTheme) {
  test::TempDir data;
  EXPECT_EQ(InstallProgramIcon(kProgram64, data.Path(), "korvane"), "korvane");
  const fs::path written = data / "icons" / "hicolor" / "256x256" / "apps" / "korvane.png";
  ASSERT_TRUE(fs::is_regular_file(written));
  EXPECT_TRUE(ChunksIntact(test::ReadFile(written)));
  EXPECT_EQ(InstallProgramIcon(kNoIcon, data.Path(), "other"), kGenericProgramIcon);
  EXPECT_EQ(InstallProgramIcon(data / "missing.exe", data.Path(), "other"), kGenericProgramIcon);
  test::WriteFile(data / "blocked", "a file where a folder should be");
  EXPECT_EQ(InstallProgramIcon(kProgram64, data / "blocked", "korvane"), kGenericProgramIcon);
}

}  // namespace
}  // namespace setup
