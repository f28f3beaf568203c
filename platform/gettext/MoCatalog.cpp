#include "platform/gettext/MoCatalog.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <system_error>
#include <utility>

#include "platform/base/NoCase.h"

namespace setup {
namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kSwappedMagic = 0xde120495;
constexpr std::size_t kHeaderSize = 28;
// Below this size the format has no usable probe step, and writers leave it out.
constexpr std::uint32_t kSmallestHashTable = 3;
constexpr char kPluralSeparator = '\0';
// A table entry whose probe chain is longer than this is looked up by the sorted
// search instead: msgfmt keeps its tables at most three quarters full, so real chains
// are a handful of probes, and a hostile table costs no more than a legitimate one.
constexpr std::uint32_t kMostProbes = 64;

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
  bool HoldsString(std::uint64_t entryOffset) const {
    const std::uint64_t length = At(entryOffset);
    const std::uint64_t offset = At(entryOffset + 4);
    return Holds(offset, length + 1) && bytes_[static_cast<std::size_t>(offset + length)] == '\0';
  }
  std::string_view StringAt(std::uint64_t entryOffset) const {
    return bytes_.substr(At(entryOffset + 4), At(entryOffset));
  }

 private:
  std::string_view bytes_;
  bool bigEndian_;
};

// Plural entries hold their forms one after the other; only the first counts here,
// as a C string comparison would see it.
std::string_view FirstForm(std::string_view text) {
  return text.substr(0, text.find(kPluralSeparator));
}

// Whether the first form of an original is key, reading no further into the original
// than the key's length.
bool FirstFormIs(std::string_view original, std::string_view key) {
  return original.substr(0, key.size()) == key &&
         (original.size() == key.size() || original[key.size()] == kPluralSeparator);
}

// The order of an original's first form against key, again reading no more of the
// original than the key's length and one character.
int CompareFirstForm(std::string_view original, std::string_view key) {
  return FirstForm(original.substr(0, key.size() + 1)).compare(key);
}

// The hash function of the format (the PJW hash that msgfmt uses).
std::uint64_t HashOf(std::string_view key) {
  std::uint64_t value = 0;
  for (const char c : key) {
    value = (value << 4) + static_cast<std::uint8_t>(c);
    const std::uint64_t high = value & (std::uint64_t{0xf} << 28);
    if (high != 0) value ^= (high >> 24) ^ high;
  }
  return value;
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
  if (bytes.size() > kLargestFile) return std::nullopt;
  try {
    return Read(std::vector<char>(bytes.begin(), bytes.end()));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// What is read stops one byte past the size the file claimed, so a file that grows
// meanwhile (or a special file that claims nothing true) cannot pass the limit.
std::optional<MoCatalog> MoCatalog::Load(const std::filesystem::path& file) {
  try {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    const std::uintmax_t claimed = std::filesystem::file_size(file, error);
    if (error || claimed > kLargestFile) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<char> bytes(static_cast<std::size_t>(claimed) + 1);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) return std::nullopt;
    const auto size = static_cast<std::size_t>(in.gcount());
    if (size > claimed) return std::nullopt;
    bytes.resize(size);
    return Read(std::move(bytes));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Checks every table entry once, so that lookups can trust what they read.
std::optional<MoCatalog> MoCatalog::Read(std::vector<char> file) {
  MoCatalog catalog;
  catalog.bytes_ = std::move(file);
  const std::string_view bytes = catalog.Bytes();
  if (bytes.size() < kHeaderSize) return std::nullopt;
  const std::uint32_t magic = Words(bytes, false).At(0);
  if (magic != kMagic && magic != kSwappedMagic) return std::nullopt;
  catalog.bigEndian_ = magic == kSwappedMagic;
  const Words words(bytes, catalog.bigEndian_);
  if ((words.At(4) >> 16) != 0) return std::nullopt;

  catalog.count_ = words.At(8);
  catalog.originals_ = words.At(12);
  catalog.translations_ = words.At(16);
  catalog.hashSize_ = words.At(20);
  catalog.hashOffset_ = words.At(24);
  const std::uint64_t tableSize = std::uint64_t{catalog.count_} * 8;
  if (!words.Holds(catalog.originals_, tableSize) ||
      !words.Holds(catalog.translations_, tableSize) ||
      (catalog.hashSize_ != 0 &&
       !words.Holds(catalog.hashOffset_, std::uint64_t{catalog.hashSize_} * 4))) {
    return std::nullopt;
  }
  for (std::uint64_t entry = 0; entry < tableSize; entry += 8) {
    if (!words.HoldsString(catalog.originals_ + entry) ||
        !words.HoldsString(catalog.translations_ + entry)) {
      return std::nullopt;
    }
  }
  if (const auto header = catalog.Find(std::string_view())) {
    catalog.charset_ = CharsetOf(catalog.Translation(*header));
  }
  return catalog;
}

std::optional<std::string_view> MoCatalog::Lookup(std::string_view key) const {
  // The empty key names the header, which is no translation.
  if (key.empty()) return std::nullopt;
  const auto index = Find(key);
  if (!index) return std::nullopt;
  const std::string_view translation = Translation(*index);
  if (translation.empty()) return std::nullopt;
  return translation;
}

bool MoCatalog::DeclaresUtf8() const {
  return EqualsNoCase(charset_, "UTF-8") || EqualsNoCase(charset_, "UTF8");
}

// A key that the hash table misses is still searched for, so that a table written
// with another width of the hash still finds every entry.
std::optional<std::uint32_t> MoCatalog::Find(std::string_view key) const {
  if (key.find(kPluralSeparator) != std::string_view::npos) return std::nullopt;
  if (auto index = FindByHash(key)) return index;
  return FindBySearch(key);
}

std::optional<std::uint32_t> MoCatalog::FindByHash(std::string_view key) const {
  if (hashSize_ < kSmallestHashTable) return std::nullopt;
  const Words words(Bytes(), bigEndian_);
  const std::uint64_t hash = HashOf(key);
  std::uint64_t slot = hash % hashSize_;
  const std::uint64_t step = 1 + hash % (hashSize_ - 2);
  for (std::uint32_t probe = 0; probe < std::min(hashSize_, kMostProbes); ++probe) {
    const std::uint32_t entry = words.At(hashOffset_ + 4 * slot);
    if (entry == 0) return std::nullopt;
    if (entry - 1 < count_ && FirstFormIs(Original(entry - 1), key)) return entry - 1;
    slot = slot >= hashSize_ - step ? slot - (hashSize_ - step) : slot + step;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> MoCatalog::FindBySearch(std::string_view key) const {
  std::uint32_t low = 0;
  std::uint32_t high = count_;
  while (low < high) {
    const std::uint32_t middle = low + (high - low) / 2;
    const int order = CompareFirstForm(Original(middle), key);
    if (order == 0) return middle;
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return std::nullopt;
}

std::string_view MoCatalog::Original(std::uint32_t index) const {
  return Words(Bytes(), bigEndian_).StringAt(originals_ + std::uint64_t{8} * index);
}

std::string_view MoCatalog::Translation(std::uint32_t index) const {
  return FirstForm(Words(Bytes(), bigEndian_).StringAt(translations_ + std::uint64_t{8} * index));
}

}  // namespace setup
