#include "platform/gettext/MoCatalog.h"

#include <cstdint>
#include <fstream>
#include <system_error>

#include "platform/gettext/NoCase.h"

namespace setup {
namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kSwappedMagic = 0xde120495;
constexpr std::size_t kHeaderSize = 28;
constexpr char kPluralSeparator = '\0';

// Reads the file's words in the byte order its magic number shows; all offsets are
// checked against the size in 64 bits, so no word of a hostile file can wrap around.
class Words {
 public:
  Words(std::string_view bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

  std::uint32_t At(std::uint64_t offset) const {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const auto byte = static_cast<std::uint8_t>(
          bytes_[static_cast<std::size_t>(offset) + static_cast<std::size_t>(i)]);
      const int shift = bigEndian_ ? 8 * (3 - i) : 8 * i;
      value |= static_cast<std::uint32_t>(byte) << shift;
    }
    return value;
  }

  bool Holds(std::uint64_t offset, std::uint64_t length) const {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }

  // The string described by the table entry at entryOffset (length, then offset),
  // which must end in the NUL that the format puts after every string.
  std::optional<std::string_view> StringAt(std::uint64_t entryOffset) const {
    const std::uint64_t length = At(entryOffset);
    const std::uint64_t offset = At(entryOffset + 4);
    if (!Holds(offset, length + 1) || bytes_[static_cast<std::size_t>(offset + length)] != '\0') {
      return std::nullopt;
    }
    return bytes_.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
  }

 private:
  std::string_view bytes_;
  bool bigEndian_;
};

bool ReadByteOrder(std::string_view bytes, bool& bigEndian) {
  const Words little(bytes, false);
  const std::uint32_t magic = little.At(0);
  if (magic == kMagic) {
    bigEndian = false;
  } else if (magic == kSwappedMagic) {
    bigEndian = true;
  } else {
    return false;
  }
  return true;
}

// Plural entries hold their forms one after the other; only the first counts here.
std::string_view FirstForm(std::string_view text) {
  return text.substr(0, text.find(kPluralSeparator));
}

// The charset parameter of the header's Content-Type line.
std::string CharsetOf(std::string_view header) {
  while (!header.empty()) {
    const std::size_t end = header.find('\n');
    const std::string_view line = header.substr(0, end);
    header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
    if (!StartsWithNoCase(line, "Content-Type:")) continue;
    for (std::size_t at = 0; at + 8 <= line.size(); ++at) {
      if (!EqualsNoCase(line.substr(at, 8), "charset=")) continue;
      const std::string_view rest = line.substr(at + 8);
      return std::string(rest.substr(0, rest.find_first_of(" \t\r;")));
    }
  }
  return {};
}

}  // namespace

std::optional<MoCatalog> MoCatalog::Parse(std::string_view bytes) {
  bool bigEndian = false;
  if (bytes.size() < kHeaderSize || !ReadByteOrder(bytes, bigEndian)) return std::nullopt;
  const Words words(bytes, bigEndian);
  const std::uint32_t revision = words.At(4);
  if ((revision >> 16) != 0) return std::nullopt;

  const std::uint64_t count = words.At(8);
  const std::uint64_t originals = words.At(12);
  const std::uint64_t translations = words.At(16);
  const std::uint64_t hashSize = words.At(20);
  const std::uint64_t hashOffset = words.At(24);
  if (!words.Holds(originals, count * 8) || !words.Holds(translations, count * 8) ||
      (hashSize != 0 && !words.Holds(hashOffset, hashSize * 4))) {
    return std::nullopt;
  }

  MoCatalog catalog;
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto key = words.StringAt(originals + 8 * i);
    const auto translation = words.StringAt(translations + 8 * i);
    if (!key || !translation) return std::nullopt;
    catalog.entries_.emplace(FirstForm(*key), FirstForm(*translation));
  }
  if (const auto header = catalog.entries_.find(std::string_view());
      header != catalog.entries_.end()) {
    catalog.charset_ = CharsetOf(header->second);
  }
  return catalog;
}

std::optional<MoCatalog> MoCatalog::Load(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  if (size < 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), size)) return std::nullopt;
  return Parse(bytes);
}

std::optional<std::string_view> MoCatalog::Lookup(std::string_view key) const {
  // The empty key names the header, which is no translation.
  if (key.empty()) return std::nullopt;
  const auto found = entries_.find(key);
  if (found == entries_.end() || found->second.empty()) return std::nullopt;
  return std::string_view(found->second);
}

bool MoCatalog::DeclaresUtf8() const {
  return EqualsNoCase(charset_, "UTF-8") || EqualsNoCase(charset_, "UTF8");
}

}  // namespace setup
