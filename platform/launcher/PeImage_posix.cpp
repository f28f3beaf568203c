/*
 * Reads a Windows program file's PE headers, walks its resource tree to the largest image of its
 * first icon group, and turns icon images into PNG bytes. PeFile holds the open stream and what
 * ReadHeaders found: the machine, the section map and the resource table's address. ReadHeaders
 * must run first, since Offset, Entry and Resource otherwise find no sections or table and answer
 * nothing. Resource descends through Entry and maps addresses to file offsets through Offset, and
 * every read goes through Read, which refuses bytes past the file's size. IconImageToPng passes
 * PNG images through and decodes bitmaps to RGBA, which EncodePng then packs with zlib.
 */
#include "platform/launcher/PeImage_posix.h"

#include <zlib.h>

#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace setup {
namespace {

// An icon image larger than this is no icon a desktop would draw.
constexpr std::uint32_t kMaxIconBytes = 4u << 20;
// These cap counts taken from the file, so a header's numbers cannot make the section list or a
// directory walk grow without limit.
constexpr std::uint32_t kMaxSections = 96;
constexpr std::uint32_t kMaxDirectoryEntries = 4096;
constexpr std::uint32_t kIconType = 3;
constexpr std::uint32_t kIconGroupType = 14;

class PeFile {
 public:
  // A file that is missing or not a regular file gets size zero, so every later Read of one byte
  // or more fails.
  explicit PeFile(const fs::path& file) : in_(file, std::ios::binary) {
    std::error_code error;
    size_ = fs::file_size(file, error);
    if (error || !fs::is_regular_file(file, error)) size_ = 0;
  }

  // len bytes at offset, when the file has them.
  std::optional<std::string> Read(std::uint64_t offset, std::uint32_t len) {
    // Written as len > size_ - offset so the sum offset + len is never formed, and offset > size_
    // is checked first so the subtraction cannot wrap.
    if (!in_ || offset > size_ || len > size_ - offset) return std::nullopt;
    std::string bytes(len, '\0');
    in_.seekg(static_cast<std::streamoff>(offset));
    if (!in_.read(bytes.data(), len)) return std::nullopt;
    return bytes;
  }
  std::optional<std::uint32_t> U16(std::uint64_t offset) { return Number(offset, 2); }
  std::optional<std::uint32_t> U32(std::uint64_t offset) { return Number(offset, 4); }

  // The headers: the machine, and the sections through which resource addresses map.
  bool ReadHeaders() {
    // The DOS header starts with MZ and keeps, at 0x3c, the file offset of the PE signature.
    const auto mz = Read(0, 2);
    const auto peOffset = U32(0x3c);
    if (!mz || *mz != "MZ" || !peOffset) return false;
    const auto signature = Read(*peOffset, 4);
    if (!signature || *signature != std::string("PE\0\0", 4)) return false;
    // The COFF header follows the four-byte signature, with the machine at +0, the section count
    // at +2 and the optional header's size at +16. The optional header starts 20 bytes in, and the
    // section table comes right after it.
    const std::uint64_t coff = *peOffset + 4ull;
    const auto machine = U16(coff);
    const auto sections = U16(coff + 2);
    const auto optionalSize = U16(coff + 16);
    if (!machine || !sections || !optionalSize || *sections > kMaxSections) return false;
    machine_ = static_cast<std::uint16_t>(*machine);
    const std::uint64_t optional = coff + 20;
    const std::uint64_t table = optional + *optionalSize;
    for (std::uint32_t i = 0; i < *sections; ++i) {
      // Each section header is 40 bytes, with virtual size at +8, address at +12, raw size at +16
      // and raw offset at +20. The span is the larger of the two sizes.
      const std::uint64_t at = table + 40ull * i;
      const auto virtualSize = U32(at + 8), address = U32(at + 12), rawSize = U32(at + 16),
                 rawOffset = U32(at + 20);
      if (!virtualSize || !address || !rawSize || !rawOffset) return false;
      sections_.push_back({*address, std::max(*virtualSize, *rawSize), *rawSize, *rawOffset});
    }
    // The resource table's address: the third data directory.
    const auto magic = U16(optional);
    // A file too short for the magic still gives its machine, but it has no resource table.
    if (!magic) return true;
    // The magic chooses where the data directories begin in the optional header, 112 or 96 bytes
    // in, and their count is the word just before them. Each directory is 8 bytes, so the third's
    // address lies at +16 and its entry ends at +24, which must fit in the optional header.
    const std::uint32_t directories = *magic == 0x20b ? 112 : *magic == 0x10b ? 96 : 0;
    const auto count = U32(optional + directories - 4);
    if (directories == 0 || !count || *count < 3 || directories + 24 > *optionalSize) return true;
    if (const auto rva = U32(optional + directories + 16); rva && *rva != 0) resources_ = *rva;
    return true;
  }

  std::uint16_t Machine() const { return machine_; }

  // The file offset of len bytes at a relative virtual address; they must lie within
  // the raw data of one section.
  std::optional<std::uint64_t> Offset(std::uint32_t rva, std::uint32_t len) const {
    for (const auto& s : sections_) {
      // The first section whose span holds rva decides. If the len bytes run past its raw data,
      // for instance into the tail beyond rawSize, there is no answer and later sections are not
      // tried.
      if (rva < s.address || rva - s.address >= s.span) continue;
      const std::uint64_t into = rva - s.address;
      if (into + len > s.rawSize) return std::nullopt;
      return s.rawOffset + into;
    }
    return std::nullopt;
  }

  // The entry of a resource directory (at offset from the table's start) whose id is
  // id, or the first one when id is empty: its offset word.
  std::optional<std::uint32_t> Entry(std::uint32_t directory, std::optional<std::uint32_t> id) {
    if (!resources_) return std::nullopt;
    // Directory offsets count from the resource table's start. The 16-byte directory header keeps
    // its counts of named and id entries at +12 and +14.
    const auto at = Offset(*resources_ + directory, 16);
    if (!at) return std::nullopt;
    const auto named = U16(*at + 12), ids = U16(*at + 14);
    if (!named || !ids || *named + *ids > kMaxDirectoryEntries) return std::nullopt;
    const std::uint32_t count = *named + *ids;
    const auto entries = Offset(*resources_ + directory + 16, 8 * count);
    if (!entries) return std::nullopt;
    for (std::uint32_t i = 0; i < count; ++i) {
      const auto name = U32(*entries + 8ull * i), data = U32(*entries + 8ull * i + 4);
      if (!name || !data) return std::nullopt;
      // Named entries come first, so only those from index named on are compared with id. With no
      // id, entry 0 answers whether it is named or not. The answer is the raw offset word, with
      // its high bit still marking a subdirectory.
      if (!id || (i >= *named && *name == *id)) return *data;
    }
    return std::nullopt;
  }

  // The bytes of the resource of type and id (the first of its kind when id is empty),
  // in its first language, within limit.
  std::optional<std::string> Resource(std::uint32_t type, std::optional<std::uint32_t> id,
                                      std::uint32_t limit) {
    // There are three levels: type, then id, then language. The first two must lead to
    // subdirectories and the third to a 16-byte data entry, whose first word is a relative virtual
    // address of the bytes (not a table offset) and whose second is their size.
    constexpr std::uint32_t kSubdirectory = 0x80000000u;
    const auto ofType = Entry(0, type);
    if (!ofType || !(*ofType & kSubdirectory)) return std::nullopt;
    const auto named = Entry(*ofType & ~kSubdirectory, id);
    if (!named || !(*named & kSubdirectory)) return std::nullopt;
    const auto language = Entry(*named & ~kSubdirectory, std::nullopt);
    if (!language || (*language & kSubdirectory)) return std::nullopt;
    const auto entry = Offset(*resources_ + *language, 16);
    if (!entry) return std::nullopt;
    const auto rva = U32(*entry), size = U32(*entry + 4);
    // A size of zero or over limit gives no value rather than a shortened read.
    if (!rva || !size || *size == 0 || *size > limit) return std::nullopt;
    const auto at = Offset(*rva, *size);
    if (!at) return std::nullopt;
    return Read(*at, *size);
  }

 private:
  struct Section {
    std::uint32_t address, span, rawSize, rawOffset;
  };

  // Little-endian, as PE fields are: the last byte is shifted in first, so bytes 01 02 give
  // 0x0201.
  std::optional<std::uint32_t> Number(std::uint64_t offset, std::uint32_t len) {
    const auto bytes = Read(offset, len);
    if (!bytes) return std::nullopt;
    std::uint32_t value = 0;
    for (std::uint32_t i = len; i-- > 0;)
      value = (value << 8) | static_cast<unsigned char>((*bytes)[i]);
    return value;
  }

  std::ifstream in_;
  std::uint64_t size_ = 0;
  std::uint16_t machine_ = 0;
  std::vector<Section> sections_;
  std::optional<std::uint32_t> resources_;
};

// Little-endian number of len bytes starting at at, with no bounds checked, so callers first make
// sure at + len lies within bytes.
std::uint32_t Little(const std::string& bytes, std::size_t at, int len) {
  std::uint32_t value = 0;
  for (int i = len; i-- > 0;)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

}  // namespace

std::optional<std::uint16_t> PeMachine(const fs::path& file) {
  PeFile pe(file);
  if (!pe.ReadHeaders()) return std::nullopt;
  return pe.Machine();
}

std::optional<std::string> PeLargestIcon(const fs::path& file) {
  PeFile pe(file);
  if (!pe.ReadHeaders()) return std::nullopt;
  // The group: a header of three words, then 14 bytes for each image.
  const auto group = pe.Resource(kIconGroupType, std::nullopt, 6 + 14 * 0xffff);
  if (!group || group->size() < 6 || Little(*group, 0, 2) != 0 || Little(*group, 2, 2) != 1)
    return std::nullopt;
  // The count is capped by what the bytes hold: a declared count of 5 over 6 + 14 * 3 bytes reads
  // only 3 entries.
  const std::size_t count = std::min<std::size_t>(Little(*group, 4, 2), (group->size() - 6) / 14);
  std::optional<std::size_t> best;
  auto rank = [&](std::size_t i) {
    const std::size_t at = 6 + 14 * i;
    // The width is the entry's first byte, with 0 standing for 256, and ties on width go to the
    // bit count at +6. The strict > keeps the earlier entry on a full tie. Example: an entry 48
    // wide at 32 bits loses to one with width byte 0 at 8 bits, since 256 beats 48.
    const std::uint32_t width = Little(*group, at, 1) == 0 ? 256 : Little(*group, at, 1);
    return std::pair{width, Little(*group, at + 6, 2)};
  };
  for (std::size_t i = 0; i < count; ++i)
    if (!best || rank(i) > rank(*best)) best = i;
  if (!best) return std::nullopt;
  const std::size_t at = 6 + 14 * *best;
  // The image is the icon resource whose id is the word at +12 of the chosen entry.
  const auto image = pe.Resource(kIconType, Little(*group, at + 12, 2), kMaxIconBytes);
  if (!image) return std::nullopt;
  return image;
}

namespace {

// No image may be wider or higher than this, which also bounds the RGBA buffer at 1024 * 1024 * 4
// bytes.
constexpr std::uint32_t kMaxIconSide = 1024;
const std::string kPngSignature("\x89PNG\r\n\x1a\n", 8);

std::uint32_t Big(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

void PutBig(std::string& out, std::uint32_t value) {
  for (int i = 3; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// A PNG chunk is the data length, then type and data, then the CRC-32 of type and data together,
// which crc32 computes starting from 0.
void Chunk(std::string& png, const char* type, const std::string& data) {
  PutBig(png, static_cast<std::uint32_t>(data.size()));
  const std::string typed = std::string(type, 4) + data;
  png += typed;
  PutBig(png, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                               static_cast<uInt>(typed.size()))));
}

// RGBA rows, top first, as a PNG file.
std::optional<std::string> EncodePng(std::uint32_t width, std::uint32_t height,
                                     const std::vector<std::uint8_t>& rgba) {
  std::string raw;
  raw.reserve(static_cast<std::size_t>(height) * (width * 4 + 1));
  for (std::uint32_t y = 0; y < height; ++y) {
    // Each scanline starts with its filter byte, so the stream holds height * (width * 4 + 1)
    // bytes.
    raw += '\0';  // no filter
    raw.append(reinterpret_cast<const char*>(rgba.data()) + static_cast<std::size_t>(y) * width * 4,
               static_cast<std::size_t>(width) * 4);
  }
  // compressBound leaves room for the worst case. compress2 writes a zlib stream, the form IDAT
  // holds, and sets size to the bytes used.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                Z_BEST_COMPRESSION) != Z_OK)
    return std::nullopt;
  packed.resize(size);
  std::string header;
  PutBig(header, width);
  PutBig(header, height);
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, no interlace
  std::string png = kPngSignature;
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", "");
  return png;
}

}  // namespace

std::optional<std::uint32_t> PngWidth(const std::string& png) {
  if (png.size() < 24 || png.compare(0, 8, kPngSignature) != 0 || png.compare(12, 4, "IHDR") != 0)
    return std::nullopt;
  return Big(png, 16);
}

std::optional<std::string> IconImageToPng(const std::string& image) {
  if (const auto width = PngWidth(image)) {
    // PngWidth already required 24 bytes, so the height at 20 lies within the image.
    const std::uint32_t height = Big(image, 20);
    if (*width == 0 || height == 0 || *width > kMaxIconSide || height > kMaxIconSide)
      return std::nullopt;
    return image;
  }
  // A bitmap: its header, a palette for up to 8 bits a pixel, the colour rows and the
  // mask rows, both from the bottom up, each row padded to four bytes. Its height counts
  // both the colours and the mask.
  if (image.size() < 40 || Little(image, 0, 4) < 40) return std::nullopt;
  // The palette begins right after the header, at whatever size the header declares, 40 bytes or
  // more.
  const std::uint32_t headerSize = Little(image, 0, 4);
  const std::uint32_t width = Little(image, 4, 4);
  // Example: an icon 32 pixels square stores height 64, which gives 32 rows of colours here.
  const std::uint32_t height = Little(image, 8, 4) / 2;
  const std::uint32_t bits = Little(image, 14, 2);
  const std::uint32_t compression = Little(image, 16, 4);
  if (width == 0 || height == 0 || width > kMaxIconSide || height > kMaxIconSide ||
      compression != 0 || headerSize > image.size())
    return std::nullopt;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
  std::uint32_t colours = 0;
  if (bits <= 8) {
    colours = Little(image, 32, 4);
    // The used-colour count at +32 sets the palette's length. Zero, or more than the bits allow,
    // means the full 2^bits, for example 256 at 8 bits.
    if (colours == 0 || colours > (1u << bits)) colours = 1u << bits;
  }
  const std::size_t palette = headerSize;
  // Rows pad to whole 32-bit words: 32 pixels at 8 bits take 32 bytes, 3 pixels at 24 bits take 12
  // rather than 9, and a 32-pixel mask row takes 4.
  const std::size_t rowBytes = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
  const std::size_t maskRowBytes = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
  const std::size_t pixels = palette + 4ull * colours;
  const std::size_t mask = pixels + rowBytes * height;
  // The colour rows must all be present, while the mask may be missing, which leaves hasMask
  // false.
  if (mask > image.size()) return std::nullopt;
  const bool hasMask = mask + maskRowBytes * height <= image.size();
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  bool anyAlpha = false;
  for (std::uint32_t y = 0; y < height; ++y) {
    // Rows are stored bottom first, so output row y reads stored row height - 1 - y.
    const std::size_t row = pixels + rowBytes * (height - 1 - y);
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* out = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(image[at]); };
      std::size_t colour = 0;
      if (bits == 32 || bits == 24) {
        const std::size_t at = row + static_cast<std::size_t>(x) * (bits / 8);
        // Pixels are stored as blue, green, red (then alpha at 32 bits) and written out as red,
        // green, blue, alpha.
        out[0] = byte(at + 2);
        out[1] = byte(at + 1);
        out[2] = byte(at);
        out[3] = bits == 32 ? byte(at + 3) : 0xff;
        // A 32-bit image whose alpha bytes are all zero counts as having no alpha, so the mask
        // decides below.
        anyAlpha = anyAlpha || (bits == 32 && out[3] != 0);
        continue;
      }
      const std::size_t bit = static_cast<std::size_t>(x) * bits;
      // Pixels under 8 bits pack from the high bits down. At 4 bits, pixel 1 starts at bit 4,
      // shifts by 8 - 4 - 4 = 0 and takes the low nibble of byte 0.
      colour = (byte(row + bit / 8) >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
      if (colour >= colours) colour = 0;
      const std::size_t entry = palette + 4 * colour;
      out[0] = byte(entry + 2);
      out[1] = byte(entry + 1);
      out[2] = byte(entry);
      out[3] = 0xff;
    }
  }
  // Without an alpha channel of its own, the mask says which pixels show.
  if (!anyAlpha && hasMask) {
    for (std::uint32_t y = 0; y < height; ++y) {
      const std::size_t row = mask + maskRowBytes * (height - 1 - y);
      for (std::uint32_t x = 0; x < width; ++x) {
        // A mask bit of 1 hides its pixel; bits run highest first, one per pixel.
        const bool hidden = (static_cast<std::uint8_t>(image[row + x / 8]) >> (7 - x % 8)) & 1;
        rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3] = hidden ? 0 : 0xff;
      }
    }
  } else if (!anyAlpha) {
    // This matters only for a 32-bit image with all-zero alpha and no mask, since the other cases
    // already hold 0xff.
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 0xff;
  }
  return EncodePng(width, height, rgba);
}

}  // namespace setup
