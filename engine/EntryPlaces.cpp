/*
 * Finds where each entry's local header and data lie by reading the archive's central directory
 * directly, and accepts a directory only when it matches what libzip read. Candidates scans the
 * file's tail for end records, following a zip64 locator when a field is saturated. Parse walks
 * each distinct candidate through a bounded Stream and compares every name, size and CRC with
 * zip_stat_index. Every accepted directory must give the same header offsets. Each local header
 * then yields a data offset, and entries sorted by header must not overlap; any failure becomes a
 * PlacesRefused carrying ZIP_ER_INCONS.
 */
#include "engine/EntryPlaces.h"

#include "engine/EngineMessages.h"
#include "engine/SystemFiles.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <optional>

namespace setup::engine {
namespace {

constexpr std::uint32_t kEndRecord = 0x06054b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
constexpr std::uint32_t kZip64EndRecord = 0x06064b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kLocalHeader = 0x04034b50;
// An end record with an empty comment takes 22 bytes, and its comment can add up to 0xFFFF more,
// so every end record lies in the file's last 65557 bytes.
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kLongestComment = 0xFFFF;

// Little-endian reads; p must have 2, 4 or 8 readable bytes.
std::uint16_t U16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t U32(const unsigned char* p) {
  return static_cast<std::uint32_t>(U16(p)) | static_cast<std::uint32_t>(U16(p + 2)) << 16;
}
std::uint64_t U64(const unsigned char* p) {
  return static_cast<std::uint64_t>(U32(p)) | static_cast<std::uint64_t>(U32(p + 4)) << 32;
}

// The system error number is dropped: these callers only need to know whether the read succeeded.
bool ReadAt(NativeFile fd, std::uint64_t offset, void* buffer, std::size_t size) {
  int error = 0;
  return engine::ReadAt(fd, offset, buffer, size, error);
}

// Reads a stretch of the file front to back through a small buffer.
class Stream {
 public:
  // Covers [from, to); a Read that would run past to fails, so a directory cannot be read beyond
  // its declared size.
  Stream(NativeFile fd, std::uint64_t from, std::uint64_t to) : fd_(fd), next_(from), end_(to) {}

  bool Read(void* out, std::size_t size) {
    auto* at = static_cast<unsigned char*>(out);
    while (size > 0) {
      if (used_ == filled_ && !Fill()) return false;
      const std::size_t part = std::min(size, filled_ - used_);
      std::memcpy(at, buffer_ + used_, part);
      used_ += part;
      at += part;
      size -= part;
    }
    return true;
  }

 private:
  bool Fill() {
    // Refills with at most 64 KiB. For example, a 100 KiB stretch is read as 64 KiB and then 36
    // KiB; the stretch's end or a failed read returns false.
    const std::uint64_t left = end_ - next_;
    if (left == 0) return false;
    filled_ = static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof buffer_));
    used_ = 0;
    if (!ReadAt(fd_, next_, buffer_, filled_)) return false;
    next_ += filled_;
    return true;
  }

  NativeFile fd_;
  std::uint64_t next_;
  std::uint64_t end_;
  unsigned char buffer_[64 * 1024];
  std::size_t filled_ = 0;
  std::size_t used_ = 0;
};

struct Directory {
  std::uint64_t count;
  std::uint64_t offset;
  std::uint64_t size;
};

// The directories that end records in the file's last 64 KiB name; the zip64 record
// stands in for an end record whose fields overflowed.
std::vector<Directory> Candidates(NativeFile fd, std::uint64_t fileSize) {
  std::vector<Directory> found;
  // For example, a 10-byte file gives tail 10, which is under 22, so no candidates are returned.
  const std::size_t tail =
      static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kLongestComment + kEndRecordSize));
  if (tail < kEndRecordSize) return found;
  std::vector<unsigned char> bytes(tail);
  const std::uint64_t start = fileSize - tail;
  if (!ReadAt(fd, start, bytes.data(), tail)) return found;
  // Every position where 22 bytes still fit is tried, from the end backward, and each signature
  // match becomes a candidate, even one inside a comment; Parse later decides which of them
  // describe the library's entries.
  for (std::size_t at = tail - kEndRecordSize + 1; at-- > 0;) {
    const unsigned char* record = bytes.data() + at;
    if (U32(record) != kEndRecord) continue;
    // Entry count, directory offset and directory size, taken from the fields at 10, 16 and 12.
    Directory directory{U16(record + 10), U32(record + 16), U32(record + 12)};
    // A saturated field means the true values are in the zip64 record. The locator sits in the 20
    // bytes just before the end record, and its bytes 8 to 15 give that record's offset. If any
    // step fails, the candidate is dropped.
    if (directory.count == 0xFFFF || directory.offset == 0xFFFFFFFF ||
        directory.size == 0xFFFFFFFF) {
      unsigned char locator[20];
      unsigned char record64[56];
      const std::uint64_t endRecord = start + at;
      // This check keeps endRecord - 20 from wrapping below zero.
      if (endRecord < sizeof locator || !ReadAt(fd, endRecord - sizeof locator, locator, 20) ||
          U32(locator) != kZip64Locator || !ReadAt(fd, U64(locator + 8), record64, 56) ||
          U32(record64) != kZip64EndRecord)
        continue;
      directory = {U64(record64 + 32), U64(record64 + 48), U64(record64 + 40)};
    }
    found.push_back(directory);
  }
  return found;
}

// The 64-bit values a zip64 extra field holds for those of the header that overflowed.
void ApplyZip64(const std::string& extra, std::uint64_t& size, std::uint64_t& compressed,
                std::uint64_t& header) {
  // Walks the blocks of the extra field, each with a 4-byte id and length. Only values still equal
  // to 0xFFFFFFFF are replaced, in the order size, compressed size, header offset, each from the
  // next 8 bytes. For example, if only the header offset is saturated, it takes the first 8 bytes.
  // A truncated block leaves the remaining values as they are.
  const auto* p = reinterpret_cast<const unsigned char*>(extra.data());
  std::size_t at = 0;
  while (at + 4 <= extra.size()) {
    const std::uint16_t id = U16(p + at);
    const std::size_t length = U16(p + at + 2);
    at += 4;
    if (at + length > extra.size()) return;
    if (id == 0x0001) {
      std::size_t field = at;
      for (std::uint64_t* value : {&size, &compressed, &header}) {
        if (*value != 0xFFFFFFFF) continue;
        if (field + 8 > at + length) return;
        *value = U64(p + field);
        field += 8;
      }
      return;
    }
    at += length;
  }
}

// The places a directory gives, when it describes the very entries the library read.
std::optional<std::vector<EntryPlace>> Parse(NativeFile fd, std::uint64_t fileSize,
                                             const Directory& directory, zip_t* archive) {
  const auto count = static_cast<std::uint64_t>(zip_get_num_entries(archive, 0));
  // offset is checked first, so fileSize - offset cannot wrap, and the size test avoids adding
  // offset and size.
  if (directory.count != count || directory.offset > fileSize ||
      directory.size > fileSize - directory.offset)
    return std::nullopt;
  Stream stream(fd, directory.offset, directory.offset + directory.size);
  std::vector<EntryPlace> places;
  for (std::uint64_t i = 0; i < count; ++i) {
    unsigned char h[46];
    // Each central header is 46 fixed bytes, followed by the name, extra and comment, whose
    // lengths are at 28, 30 and 32.
    if (!stream.Read(h, sizeof h) || U32(h) != kCentralHeader) return std::nullopt;
    std::string name(U16(h + 28), '\0');
    std::string extra(U16(h + 30), '\0');
    std::string comment(U16(h + 32), '\0');
    if (!stream.Read(name.data(), name.size()) || !stream.Read(extra.data(), extra.size()) ||
        !stream.Read(comment.data(), comment.size()))
      return std::nullopt;
    std::uint64_t size = U32(h + 24);
    std::uint64_t compressed = U32(h + 20);
    std::uint64_t header = U32(h + 42);
    ApplyZip64(extra, size, compressed, header);
    zip_stat_t stat;
    const char* known = zip_get_name(archive, i, ZIP_FL_ENC_RAW);
    // Entry i must have the same raw name, size, compressed size and CRC as the library's entry i;
    // one mismatch rejects the whole directory.
    if (!known || name != known || zip_stat_index(archive, i, 0, &stat) != 0 || stat.size != size ||
        stat.comp_size != compressed || stat.crc != U32(h + 16))
      return std::nullopt;
    // data stays 0 until the local headers are read below.
    places.push_back({header, 0, compressed, U16(h + 8), U16(h + 12)});
  }
  return places;
}

}  // namespace

std::variant<std::vector<EntryPlace>, PlacesRefused> ReadEntryPlaces(NativeFile fd,
                                                                     zip_t* archive) {
  const std::uint64_t fileSize = SizeOf(fd);
  std::optional<std::vector<EntryPlace>> places;
  std::vector<Directory> tried;
  for (const Directory& directory : Candidates(fd, fileSize)) {
    // Many end records may name one directory; each directory is read once.
    const bool seen = std::any_of(tried.begin(), tried.end(), [&](const Directory& d) {
      return d.offset == directory.offset && d.size == directory.size && d.count == directory.count;
    });
    if (seen) continue;
    tried.push_back(directory);
    auto parsed = Parse(fd, fileSize, directory, archive);
    if (!parsed) continue;
    // When two directories both match the library but place entries at different headers, the
    // archive is refused instead of one of them being chosen.
    if (places) {
      const bool same =
          std::equal(places->begin(), places->end(), parsed->begin(), parsed->end(),
                     [](const EntryPlace& a, const EntryPlace& b) { return a.header == b.header; });
      if (!same) return PlacesRefused{text::kTwoDirectories, ZIP_ER_INCONS};
    } else {
      places = std::move(parsed);
    }
  }
  if (!places) return PlacesRefused{text::kUnreadableDirectory, ZIP_ER_INCONS};

  // A local header that cannot be read leaves the entry's data at 0: the entry fails
  // when it is extracted, and no others with it.
  for (EntryPlace& place : *places) {
    unsigned char h[30];
    if (!ReadAt(fd, place.header, h, sizeof h) || U32(h) != kLocalHeader) continue;
    // The data starts after the 30 fixed bytes and the name and extra lengths stored at 26 and 28.
    // For example, a header at 1000 with an 8-byte name and no extra gives 1038. It is kept only
    // when the data and its compressed bytes fit in the file.
    const std::uint64_t data = place.header + sizeof h + U16(h + 26) + U16(h + 28);
    if (data <= fileSize && place.compressedSize <= fileSize - data) place.data = data;
  }
  std::vector<std::size_t> order(places->size());
  std::iota(order.begin(), order.end(), 0);
  // The stable sort keeps archive order among equal header offsets.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return (*places)[a].header < (*places)[b].header;
  });
  for (std::size_t i = 1; i < order.size(); ++i) {
    const EntryPlace& before = (*places)[order[i - 1]];
    const EntryPlace& after = (*places)[order[i]];
    // An unknown data offset counts as reaching header + 1, so two entries at one header always
    // collide. For example, a header at 0 with data at 38 and 100 compressed bytes reaches 138, so
    // a next header at 120 is refused.
    const std::uint64_t reach =
        before.data ? before.data + before.compressedSize : before.header + 1;
    if (reach > after.header) {
      // If the library gives no name, "?" is used.
      const char* first = zip_get_name(archive, order[i - 1], 0);
      const char* second = zip_get_name(archive, order[i], 0);
      return PlacesRefused{
          text::Compose(text::kSharedData, {first ? first : "?", second ? second : "?"}),
          ZIP_ER_INCONS};
    }
  }
  return *std::move(places);
}

}  // namespace setup::engine
