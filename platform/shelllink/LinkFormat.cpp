/*
 * Writes and reads the little-endian binary layout of Windows shell link files. EncodeLink builds
 * a fixed header, then for a drive path the shell item list and the link info block, then counted
 * UTF-16 strings and a zero terminator; ByteWriter appends fields and patches offsets once their
 * positions are known. DecodeLink walks the same order with ByteReader, whose every read is
 * bounds-checked, skips the item list, takes the target and network paths from the link info block
 * and reads the flagged strings. Any read past its span makes the whole decode give no value.
 */
#include "platform/shelllink/LinkFormat.h"

#include <array>
#include <string_view>
#include <vector>

#include "platform/base/TextCodec.h"

namespace setup {
namespace {

// The header size is written first and must match exactly on decode.
constexpr std::uint32_t kHeaderSize = 0x4C;
// {00021401-0000-0000-C000-000000000046} in its stored byte order.
constexpr std::array<unsigned char, 16> kLinkClsid = {
    0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
// My Computer, {20D04FE0-3AEA-1069-A2D8-08002B30309D}, the root of every local path.
constexpr std::array<unsigned char, 16> kMyComputerClsid = {
    0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69, 0x10, 0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};

// Bits of the header's flag field; each string flag marks one counted string, present in the order
// of this list.
enum LinkFlag : std::uint32_t {
  kHasLinkTargetIdList = 0x1,
  kHasLinkInfo = 0x2,
  kHasName = 0x4,
  kHasRelativePath = 0x8,
  kHasWorkingDir = 0x10,
  kHasArguments = 0x20,
  kHasIconLocation = 0x40,
  kIsUnicode = 0x80,
  kForceNoLinkInfo = 0x100,
};

enum LinkInfoFlag : std::uint32_t {
  kVolumeIdAndLocalBasePath = 0x1,
  kCommonNetworkRelativeLinkAndPathSuffix = 0x2,
};

constexpr std::uint32_t kDriveFixed = 3;
constexpr std::uint32_t kLinkInfoHeaderSize = 0x1C;
constexpr std::uint32_t kLinkInfoHeaderSizeUnicode = 0x24;

// Appends little-endian fields: U32 writes two U16s low half first, so 0x11 becomes 11 00 00 00.
class ByteWriter {
 public:
  void U8(std::uint8_t v) { bytes_ += static_cast<char>(v); }
  void U16(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v));
    U8(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) {
    U16(static_cast<std::uint16_t>(v));
    U16(static_cast<std::uint16_t>(v >> 16));
  }
  void Bytes(std::string_view b) { bytes_ += b; }
  template <std::size_t N>
  void Bytes(const std::array<unsigned char, N>& b) {
    for (unsigned char c : b) U8(c);
  }
  void Zeros(std::size_t n) { bytes_.append(n, '\0'); }
  void CString(std::string_view text) {
    Bytes(text);
    U8(0);
  }
  void WideCString(std::u16string_view text) {
    for (char16_t c : text) U16(c);
    U16(0);
  }
  std::size_t Size() const { return bytes_.size(); }
  // Overwrites four bytes already written; at + 4 must not exceed Size().
  void PatchU32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<char>(v >> (8 * i));
  }
  const std::string& Result() const { return bytes_; }

 private:
  std::string bytes_;
};

// Bounds-checked little-endian reading over one span; every read that would leave the
// span fails instead.
class ByteReader {
 public:
  ByteReader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

  std::size_t Pos() const { return pos_; }
  std::size_t Size() const { return size_; }
  bool Skip(std::size_t n) {
    // Comparing against size_ - pos_ cannot wrap because pos_ never passes size_, whereas pos_ + n
    // could overflow.
    if (n > size_ - pos_) return false;
    pos_ += n;
    return true;
  }
  bool U16(std::uint16_t& v) {
    if (2 > size_ - pos_) return false;
    v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return true;
  }
  bool U32(std::uint32_t& v) {
    if (4 > size_ - pos_) return false;
    v = 0;
    // Bytes are taken from the highest down, so 4C 00 00 00 gives 0x4C.
    for (int i = 3; i >= 0; --i) v = (v << 8) | data_[pos_ + i];
    pos_ += 4;
    return true;
  }
  bool Bytes(std::size_t n, std::string& out) {
    if (n > size_ - pos_) return false;
    out.assign(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return true;
  }
  // A span of n bytes from the current position, as a reader of its own.
  bool Sub(std::size_t n, ByteReader& out) {
    if (n > size_ - pos_) return false;
    out = ByteReader(data_ + pos_, n);
    pos_ += n;
    return true;
  }
  // Reads at an offset from the start of the span on a copy, so the current position does not
  // move.
  bool U32At(std::size_t at, std::uint32_t& v) const {
    ByteReader r = *this;
    r.pos_ = 0;
    return r.Skip(at) && r.U32(v);
  }
  // A NUL-terminated 8-bit text starting at the offset; fails without its NUL.
  bool CStringAt(std::size_t at, std::string& out) const {
    // An offset at or past the end runs no iteration and fails.
    for (std::size_t i = at; i < size_; ++i) {
      if (data_[i] == 0) {
        out.assign(reinterpret_cast<const char*>(data_ + at), i - at);
        return true;
      }
    }
    return false;
  }
  bool WideCStringAt(std::size_t at, std::u16string& out) const {
    out.clear();
    // The second test stops when one byte is left, so an odd trailing byte without a NUL fails.
    for (std::size_t i = at; i < size_ && 2 <= size_ - i; i += 2) {
      const auto c = static_cast<char16_t>(data_[i] | (data_[i + 1] << 8));
      if (c == 0) return true;
      out += c;
    }
    return false;
  }

 private:
  const unsigned char* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Only a letter, a colon and a backslash qualify; other forms go in as relative paths instead.
bool IsDrivePath(std::string_view path) {
  return path.size() >= 3 &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
         path[1] == ':' && path[2] == '\\';
}

bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The shell items of a local path: My Computer, the drive, then one item per folder and
// one for the file, in the simple form every shell since Windows 95 reads. No value
// when the path does not fit that form (non-ASCII or empty names).
std::optional<std::string> EncodeIdList(std::string_view path) {
  if (!IsAscii(path)) return std::nullopt;
  ByteWriter items;
  // The size 20 covers the size field, the type and sort bytes and the 16-byte class id.
  items.U16(2 + 2 + kMyComputerClsid.size());
  items.U8(0x1F);  // a root folder item
  items.U8(0x50);  // sort order of My Computer
  items.Bytes(kMyComputerClsid);

  constexpr std::size_t kDriveNameSize = 22;
  // The size 25 covers the size field, the type byte and 22 name bytes: "C:\" followed by 19
  // zeros.
  items.U16(3 + kDriveNameSize);
  items.U8(0x2F);  // a drive item
  items.Bytes(path.substr(0, 3));
  items.Zeros(kDriveNameSize - 3);

  std::vector<std::string_view> names;
  // Names are split after "C:\". A doubled backslash gives an empty name and no value, while a
  // trailing backslash ends the loop without one.
  for (std::size_t start = 3; start < path.size();) {
    std::size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end == start) return std::nullopt;
    names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The last name is a folder when the path ends in a backslash.
    const bool isFile = i + 1 == names.size() && path.back() != '\\';
    // The size is the 2-byte size field, 12 fixed bytes, the name and its NUL, made even. For
    // example "App" gives 18, and "Tool" gives 19, padded to 20.
    std::size_t size = 2 + 12 + names[i].size() + 1;
    const bool pad = size % 2 != 0;
    if (pad) ++size;
    if (size > 0xFFFF) return std::nullopt;
    items.U16(static_cast<std::uint16_t>(size));
    items.U8(isFile ? 0x32 : 0x31);
    items.U8(0);
    items.U32(0);                     // file size: unknown
    items.U32(0);                     // modification time: unknown
    items.U16(isFile ? 0x20 : 0x10);  // FILE_ATTRIBUTE_ARCHIVE or _DIRECTORY
    items.CString(names[i]);
    if (pad) items.U8(0);
  }
  items.U16(0);
  // The whole list must fit the 16-bit size written before it.
  if (items.Size() > 0xFFFF) return std::nullopt;
  return items.Result();
}

std::string EncodeLinkInfo(std::string_view path) {
  const bool ascii = IsAscii(path);
  // A path beyond ASCII is stored in UTF-16 as well, since the ANSI form depends on the
  // code page of the reading machine.
  const std::uint32_t headerSize = ascii ? kLinkInfoHeaderSize : kLinkInfoHeaderSizeUnicode;
  std::string ansiPath;
  // For an ASCII path the ANSI form is the path itself. Otherwise each non-ASCII unit becomes '?',
  // so "C:\Café" is stored as "C:\Caf?" and the real text goes in the UTF-16 part.
  if (auto cp1252 = Utf8ToCp1252(path); cp1252 && ascii) {
    ansiPath = *cp1252;
  } else {
    for (char16_t c : Utf8ToUtf16(path)) ansiPath += c < 0x80 ? static_cast<char>(c) : '?';
  }

  ByteWriter info;
  info.U32(0);  // size, patched below
  info.U32(headerSize);
  info.U32(kVolumeIdAndLocalBasePath);
  const std::size_t offsets = info.Size();
  // Zeros reserve the offset fields up to the header size: four fields for 0x1C, and two more for
  // the UTF-16 offsets with 0x24.
  info.Zeros(headerSize - offsets);

  const std::size_t volumeId = info.Size();
  // 0x11 is 17, the size of this volume block: four 32-bit fields and the one-byte empty label.
  info.U32(0x11);
  info.U32(kDriveFixed);
  info.U32(0);     // serial number: unknown
  info.U32(0x10);  // the volume label follows
  info.U8(0);      // no label

  const std::size_t localBasePath = info.Size();
  info.CString(ansiPath);
  const std::size_t commonPathSuffix = info.Size();
  // The common path suffix is empty: a single NUL.
  info.U8(0);
  info.PatchU32(offsets, static_cast<std::uint32_t>(volumeId));
  info.PatchU32(offsets + 4, static_cast<std::uint32_t>(localBasePath));
  // There is no network part, so its offset is 0.
  info.PatchU32(offsets + 8, 0);
  info.PatchU32(offsets + 12, static_cast<std::uint32_t>(commonPathSuffix));
  if (!ascii) {
    const std::size_t localBasePathUnicode = info.Size();
    info.WideCString(Utf8ToUtf16(path));
    const std::size_t commonPathSuffixUnicode = info.Size();
    info.U16(0);
    info.PatchU32(offsets + 16, static_cast<std::uint32_t>(localBasePathUnicode));
    info.PatchU32(offsets + 20, static_cast<std::uint32_t>(commonPathSuffixUnicode));
  }
  // The size is patched last. For "C:\a.txt" it is 28 + 17 + 9 + 1 = 55.
  info.PatchU32(0, static_cast<std::uint32_t>(info.Size()));
  return info.Result();
}

struct DecodedLinkInfo {
  std::string localPath;
  std::string networkPath;
};

// An 8-bit text at an offset of the block, or its UTF-16 form when the block has one.
bool ReadLinkInfoText(const ByteReader& block, std::uint32_t headerSize, std::size_t ansiField,
                      std::size_t unicodeField, std::string& out) {
  std::uint32_t offset;
  // The UTF-16 offset is used only when the header is long enough to hold it and it is not zero.
  if (headerSize >= kLinkInfoHeaderSizeUnicode && block.U32At(unicodeField, offset) &&
      offset != 0) {
    std::u16string wide;
    if (!block.WideCStringAt(offset, wide)) return false;
    out = Utf16ToUtf8(wide);
    return true;
  }
  std::string ansi;
  if (!block.U32At(ansiField, offset) || !block.CStringAt(offset, ansi)) return false;
  out = Cp1252ToUtf8(ansi);
  return true;
}

std::optional<DecodedLinkInfo> DecodeLinkInfo(const ByteReader& block) {
  std::uint32_t headerSize, flags;
  // The header must be at least 0x1C bytes and lie within the block.
  if (!block.U32At(4, headerSize) || headerSize < kLinkInfoHeaderSize ||
      headerSize > block.Size() || !block.U32At(8, flags))
    return std::nullopt;
  DecodedLinkInfo info;
  std::string suffix;
  // The suffix is read when either path is present, because both paths append it.
  if (flags & (kVolumeIdAndLocalBasePath | kCommonNetworkRelativeLinkAndPathSuffix)) {
    if (!ReadLinkInfoText(block, headerSize, 24, 32, suffix)) return std::nullopt;
  }
  if (flags & kVolumeIdAndLocalBasePath) {
    std::string base;
    if (!ReadLinkInfoText(block, headerSize, 16, 28, base)) return std::nullopt;
    // The local path is the base path followed by the common suffix.
    info.localPath = base + suffix;
  }
  if (flags & kCommonNetworkRelativeLinkAndPathSuffix) {
    std::uint32_t offset, size, netNameOffset;
    // The network block's offset is at field 20. Its size must be at least 0x14 and the block must
    // fit inside the link info.
    if (!block.U32At(20, offset) || !block.U32At(offset, size) || size < 0x14 ||
        size > block.Size() - offset)
      return std::nullopt;
    ByteReader rest = block;
    ByteReader link = block;
    // link becomes the network block alone, so offsets inside it count from its start.
    if (!rest.Skip(offset) || !rest.Sub(size, link)) return std::nullopt;
    if (!link.U32At(8, netNameOffset)) return std::nullopt;
    std::string netName;
    std::uint32_t unicodeOffset;
    // A name offset above 0x14 means the header also carries a UTF-16 name offset at 0x14.
    if (netNameOffset > 0x14 && link.U32At(0x14, unicodeOffset)) {
      std::u16string wide;
      if (!link.WideCStringAt(unicodeOffset, wide)) return std::nullopt;
      netName = Utf16ToUtf8(wide);
    } else {
      if (!link.CStringAt(netNameOffset, netName)) return std::nullopt;
      netName = Cp1252ToUtf8(netName);
    }
    // The suffix is joined after a backslash, so "\\srv\share" and "doc.txt" give
    // "\\srv\share\doc.txt".
    info.networkPath = suffix.empty() ? netName : netName + "\\" + suffix;
  }
  return info;
}

bool ReadStringData(ByteReader& r, bool unicode, std::string& out) {
  std::uint16_t count;
  if (!r.U16(count)) return false;
  std::string raw;
  // A UTF-16 count is in 16-bit units, so it is twice as many bytes.
  if (!r.Bytes(unicode ? count * std::size_t{2} : count, raw)) return false;
  if (!unicode) {
    out = Cp1252ToUtf8(raw);
    return true;
  }
  std::u16string wide(count, u'\0');
  for (std::size_t i = 0; i < count; ++i)
    wide[i] = static_cast<char16_t>(static_cast<unsigned char>(raw[2 * i]) |
                                    (static_cast<unsigned char>(raw[2 * i + 1]) << 8));
  out = Utf16ToUtf8(wide);
  return true;
}

}  // namespace

std::optional<std::string> EncodeLink(const LinkData& link) {
  std::uint32_t flags = kIsUnicode;
  std::string idList, linkInfo;
  std::string relativePath = link.relativePath;
  // A drive path gets the item list when it can be encoded, and always gets link info. Any other
  // non-empty target is stored as the relative path unless one was given.
  if (IsDrivePath(link.targetPath)) {
    if (auto items = EncodeIdList(link.targetPath)) {
      idList = *items;
      flags |= kHasLinkTargetIdList;
    }
    linkInfo = EncodeLinkInfo(link.targetPath);
    flags |= kHasLinkInfo;
  } else if (!link.targetPath.empty() && relativePath.empty()) {
    relativePath = link.targetPath;
  }

  // Unicode string data, in the order the format fixes; an empty text is left out.
  const std::pair<LinkFlag, const std::string*> strings[] = {
      {kHasName, &link.description},
      {kHasRelativePath, &relativePath},
      {kHasWorkingDir, &link.workingDirectory},
      {kHasArguments, &link.arguments},
      {kHasIconLocation, &link.iconLocation},
  };
  ByteWriter stringData;
  for (const auto& [flag, text] : strings) {
    if (text->empty()) continue;
    const std::u16string wide = Utf8ToUtf16(*text);
    // The count must fit the 16-bit field.
    if (wide.size() > 0xFFFF) return std::nullopt;
    flags |= flag;
    stringData.U16(static_cast<std::uint16_t>(wide.size()));
    for (char16_t c : wide) stringData.U16(c);
  }

  ByteWriter file;
  file.U32(kHeaderSize);
  file.Bytes(kLinkClsid);
  file.U32(flags);
  file.U32(link.fileAttributes);
  // 24 zero bytes fill the three 8-byte times.
  file.Zeros(24);  // creation, access and write times: unknown
  file.U32(link.fileSize);
  file.U32(static_cast<std::uint32_t>(link.iconIndex));
  file.U32(link.showCommand);
  file.U16(link.hotKey);
  // 10 reserved bytes complete the header: 4+16+4+4+24+4+4+4+2+10 = 76, which is 0x4C.
  file.Zeros(10);
  if (flags & kHasLinkTargetIdList) {
    // The list size does not count this 2-byte field itself.
    file.U16(static_cast<std::uint16_t>(idList.size()));
    file.Bytes(idList);
  }
  file.Bytes(linkInfo);
  file.Bytes(stringData.Result());
  file.U32(0);  // no extra data blocks
  return file.Result();
}

std::optional<LinkData> DecodeLink(const unsigned char* data, std::size_t size) {
  ByteReader r(data, size);
  std::uint32_t headerSize, flags, iconIndex;
  std::string clsid;
  LinkData link;
  if (!r.U32(headerSize) || headerSize != kHeaderSize || !r.Bytes(16, clsid) ||
      clsid != std::string_view(reinterpret_cast<const char*>(kLinkClsid.data()), 16) ||
      !r.U32(flags) || !r.U32(link.fileAttributes) || !r.Skip(24) || !r.U32(link.fileSize) ||
      !r.U32(iconIndex) || !r.U32(link.showCommand) || !r.U16(link.hotKey) || !r.Skip(10))
    return std::nullopt;
  link.iconIndex = static_cast<std::int32_t>(iconIndex);

  if (flags & kHasLinkTargetIdList) {
    std::uint16_t idListSize;
    // The item list is skipped, not decoded; the target path comes from link info only.
    if (!r.U16(idListSize) || !r.Skip(idListSize)) return std::nullopt;
  }
  if (flags & kHasLinkInfo) {
    std::uint32_t infoSize;
    // The size is read from a copy first, so the check happens before r moves; then the whole
    // block is taken from r.
    ByteReader block = r;
    if (!block.U32(infoSize) || infoSize < kLinkInfoHeaderSize) return std::nullopt;
    if (!r.Sub(infoSize, block)) return std::nullopt;
    // With the force flag set, the block is skipped but left unread.
    if (!(flags & kForceNoLinkInfo)) {
      auto info = DecodeLinkInfo(block);
      if (!info) return std::nullopt;
      link.targetPath = std::move(info->localPath);
      link.networkPath = std::move(info->networkPath);
    }
  }
  // Without the flag, the strings are counted 8-bit text read as CP-1252.
  const bool unicode = flags & kIsUnicode;
  const std::pair<LinkFlag, std::string*> strings[] = {
      {kHasName, &link.description},
      {kHasRelativePath, &link.relativePath},
      {kHasWorkingDir, &link.workingDirectory},
      {kHasArguments, &link.arguments},
      {kHasIconLocation, &link.iconLocation},
  };
  // The strings are read in the fixed order; a field whose flag is absent keeps its default.
  for (const auto& [flag, text] : strings) {
    if ((flags & flag) && !ReadStringData(r, unicode, *text)) return std::nullopt;
  }
  return link;
}

}  // namespace setup
