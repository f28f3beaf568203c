/*
 * Tests EncodeLink and DecodeLink, which turn a LinkData into Shell Link (.lnk) bytes and back.
 * Round trips cover an empty link, non-ASCII text, drive-relative and bare targets, and the
 * optional fields. Other tests check the header numbers at fixed offsets and the limit on text
 * length. They also check that any cut of the bytes before the last four is refused, and that
 * sizes and offsets pointing outside their blocks are refused. A hand-built LinkInfo block checks
 * a target given only as a network share.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/shelllink/LinkFormat.h"

namespace setup {
namespace {

// Reads a little-endian 32-bit value starting at `at`, going from byte at+3 down to at; for
// example the bytes 4C 00 00 00 give 0x4C. The caller must make sure four bytes are present.
std::uint32_t U32At(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

std::optional<LinkData> Decode(const std::string& bytes) {
  return DecodeLink(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// The baseline link: target, working directory and description are set, and every other field
// keeps its default.
LinkData Korvane() {
  LinkData link;
  link.targetPath = "C:\\KORVANEMAIN\\KORVANEMAIN.EXE";
  link.workingDirectory = "C:\\KORVANEMAIN\\";
  link.description = "KORVANE";
  return link;
}

TEST(LinkFormat, FieldsComeBackAsWritten) {
  // Copies the baseline and applies one change to it, so each case differs from Korvane() in a
  // single place.
  const auto with = [](auto change) {
    LinkData link = Korvane();
    change(link);
    return link;
  };
  const LinkData cases[] = {
      Korvane(),
      LinkData{},
      with([](LinkData& l) { l.targetPath = "D:\\Données\\Prog ñ €.exe"; }),
      with([](LinkData& l) { l.targetPath = "C:\\日本\\x.exe"; }),
      with([](LinkData& l) { l.targetPath = "C:PROG.EXE"; }),
      with([](LinkData& l) { l.targetPath = "PROG.EXE"; }),
      with([](LinkData& l) { l.targetPath = "C:\\"; }),
      with([](LinkData& l) {
        l.iconLocation = "C:\\ICONS.DLL";
        l.iconIndex = -1;
        l.showCommand = 7;
        l.hotKey = 0x0641;
        l.arguments = "/a \"b c\"";
        l.description = std::string(300, 'd');
      }),
  };
  for (const LinkData& link : cases) {
    const auto bytes = EncodeLink(link);
    ASSERT_TRUE(bytes) << link.targetPath;
    auto back = Decode(*bytes);
    ASSERT_TRUE(back) << link.targetPath;
    // A target that is no local path is kept as the relative path.
    if (!link.targetPath.empty() && link.targetPath.find(":\\") != 1) {
      EXPECT_EQ(back->relativePath, link.targetPath);
      back->relativePath.clear();
      back->targetPath = link.targetPath;
    }
    EXPECT_EQ(*back, link) << link.targetPath;
  }
}

TEST(LinkFormat, HeaderHoldsTheNumbersAtTheirPlaces) {
  LinkData link = Korvane();
  link.iconIndex = -1;
  link.showCommand = 6;
  link.hotKey = 0x0341;
  const std::string bytes = *EncodeLink(link);
  // The first field is the header size, 0x4C.
  EXPECT_EQ(U32At(bytes, 0), 0x4Cu);
  // The 16 bytes after the size must be exactly these.
  EXPECT_EQ(bytes.substr(4, 16),
            std::string("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16));
  // HasLinkTargetIDList, HasLinkInfo, HasName, HasWorkingDir, IsUnicode.
  EXPECT_EQ(U32At(bytes, 0x14), 0x1u | 0x2u | 0x4u | 0x10u | 0x80u);
  // An icon index of -1 is stored as the 32-bit pattern 0xFFFFFFFF.
  EXPECT_EQ(U32At(bytes, 0x38), 0xFFFFFFFFu);
  EXPECT_EQ(U32At(bytes, 0x3C), 6u);
  // Only the low two bytes of this word hold the hot key, so the mask ignores the bytes after it.
  EXPECT_EQ(U32At(bytes, 0x40) & 0xFFFF, 0x0341u);
}

TEST(LinkFormat, TooLongTextIsRefused) {
  LinkData link = Korvane();
  // 0x10000 characters are refused, and one fewer (0xFFFF) is accepted, which puts the limit at
  // 0xFFFF characters.
  link.arguments = std::string(0x10000, 'a');
  EXPECT_FALSE(EncodeLink(link));
  link.arguments.pop_back();
  EXPECT_TRUE(EncodeLink(link));
}

TEST(LinkFormat, EveryTruncationIsRefused) {
  LinkData link = Korvane();
  link.targetPath = "C:\\Données\\日本.exe";
  link.arguments = "-x";
  // Every prefix from zero bytes up to five bytes short of the full length must decode to nothing.
  const std::string bytes = *EncodeLink(link);
  // The last four bytes end the optional extra data; everything before them is needed.
  for (std::size_t size = 0; size + 4 < bytes.size(); ++size)
    EXPECT_FALSE(Decode(bytes.substr(0, size))) << size;
}

TEST(LinkFormat, HostileFieldsAreRefused) {
  const std::string good = *EncodeLink(Korvane());
  // The 16-bit size of the item ID list sits right after the 0x4C-byte header, and LinkInfo starts
  // after those two bytes and the list.
  const std::size_t idListSize =
      static_cast<unsigned char>(good[0x4C]) | (static_cast<unsigned char>(good[0x4D]) << 8);
  const std::size_t linkInfo = 0x4C + 2 + idListSize;
  // Writes each value as four little-endian bytes at its offset into a copy of the valid link.
  const auto patched = [&](std::initializer_list<std::pair<std::size_t, std::uint32_t>> fields) {
    std::string bytes = good;
    for (const auto& [at, value] : fields)
      for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    return bytes;
  };
  // The network cases first set the LinkInfo flags word (offset +8) to 2, so that the decoder
  // follows the network link offset at +20.
  const std::pair<const char*, std::string> cases[] = {
      {"header size", patched({{0, 0x4D}})},
      {"class", patched({{4, 0}})},
      {"item list beyond the end", patched({{0x4C, 0xFFFF}})},
      {"link info size beyond the end", patched({{linkInfo, 0x7FFFFFFF}})},
      {"link info smaller than its header", patched({{linkInfo, 4}})},
      {"link info header beyond the block", patched({{linkInfo + 4, 0x1000}})},
      {"local path offset beyond the block", patched({{linkInfo + 16, 0xFFFFFFF0}})},
      {"network link beyond the block", patched({{linkInfo + 8, 2}, {linkInfo + 20, 0xFFFFFF}})},
      {"network link smaller than its header", patched({{linkInfo + 8, 2}, {linkInfo + 20, 0x1C}})},
  };
  for (const auto& [what, bytes] : cases) EXPECT_FALSE(Decode(bytes)) << what;
}

TEST(LinkFormat, NetworkTargetIsRead) {
  // A link info block with only a network share: \\SERVER\SHARE with suffix APP.EXE.
  std::string info;
  // Appends a value as four little-endian bytes.
  const auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) info += static_cast<char>(v >> (8 * i));
  };
  u32(0);                 // size, set below
  u32(0x1C);              // header size
  u32(2);                 // CommonNetworkRelativeLinkAndPathSuffix
  u32(0);                 // volume id
  u32(0);                 // local base path
  u32(0x1C);              // network link
  // 0x1C + 0x14 + 15 = 0x3F: the suffix follows the header, the network link header and the
  // 15-byte share name.
  u32(0x1C + 0x14 + 15);  // suffix
  u32(0x14 + 15);         // network link size
  u32(2);                 // ValidNetType
  u32(0x14);              // net name offset
  u32(0);                 // device name offset
  u32(0x00020000);        // provider
  // The explicit length of 15 keeps the terminating NUL in the string.
  info += std::string("\\\\SERVER\\SHARE\0", 15);
  info += std::string("APP.EXE\0", 8);
  // The size field is patched only once the whole block is built.
  for (int i = 0; i < 4; ++i) info[i] = static_cast<char>(info.size() >> (8 * i));

  std::string bytes = EncodeLink(LinkData{}).value();
  // With only the LinkInfo flag set, the decoder looks for the LinkInfo block right after the
  // 0x4C-byte header, where it is inserted next.
  bytes[0x14] = 0x02;  // HasLinkInfo only
  bytes.insert(0x4C, info);
  const auto link = Decode(bytes);
  ASSERT_TRUE(link);
  // The share name and the suffix are joined with one backslash, and targetPath stays empty
  // because there is no local path.
  EXPECT_EQ(link->networkPath, "\\\\SERVER\\SHARE\\APP.EXE");
  EXPECT_EQ(link->targetPath, "");
}

}  // namespace
}  // namespace setup
