/*
 * Tests the UTF-8, UTF-16 and Windows-1252 conversions, the UTF-8 check and the cut that keeps
 * whole characters.
 */
#include <gtest/gtest.h>

#include "platform/base/TextCodec.h"

namespace setup {
namespace {

TEST(TextCodec, Utf16RoundTrip) {
  // The clef takes four UTF-8 bytes and a surrogate pair in UTF-16.
  for (const std::string text : {"", "KORVANE", "Données é€", "日本", "𝄞 clef"})
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text);
}

TEST(TextCodec, StrayBytesAreWindows1252) {
  // The literal is split so that each hex escape ends before "b", which is itself a hex digit.
  EXPECT_EQ(Utf8ToUtf16("a\xE9"
                        "b\x80"),
            u"aéb€");
  // A lone high surrogate comes out as the replacement character.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
}

TEST(TextCodec, Windows1252BothWays) {
  EXPECT_EQ(Cp1252ToUtf8("caf\xE9 \x80"), "café €");
  EXPECT_EQ(Utf8ToCp1252("café €"), std::optional<std::string>("caf\xE9 \x80"));
  // These characters have no Windows-1252 byte, so no value is returned.
  EXPECT_FALSE(Utf8ToCp1252("日本"));
}

TEST(TextCodec, ValidUtf8) {
  const std::pair<const char*, bool> cases[] = {{"", true},
                                                {"Données €", true},
                                                {"\xF0\x9D\x84\x9E", true},
                                                {"caf\xE9", false},
                                                {"\xC3", false},
                                                {"\xC0\xAF", false} /* overlong "/" */,
                                                {"\xED\xA0\x80", false} /* a surrogate */};
  for (const auto& [text, valid] : cases) EXPECT_EQ(IsUtf8(text), valid) << text;
}

TEST(TextCodec, CutKeepsWholeCharacters) {
  // "aé€" is 6 bytes: "a" takes 1, "é" 2 and "€" 3, so a limit of 2 or 5 falls inside a character
  // and drops it.
  const std::pair<std::size_t, std::string> cases[] = {{0, ""},   {1, "a"},   {2, "a"},  {3, "aé"},
                                                       {5, "aé"}, {6, "aé€"}, {9, "aé€"}};
  for (const auto& [max, expected] : cases) EXPECT_EQ(CutUtf8("aé€", max), expected) << max;
}

}  // namespace
}  // namespace setup
