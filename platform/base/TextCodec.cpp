/*
 * Converts text between UTF-8, UTF-16 and Windows-1252, with one validating UTF-8 decoder shared
 * by every direction that reads UTF-8. DecodeUtf8 returns either a whole valid sequence or 0, and
 * each caller decides what 0 means: a Windows-1252 byte in Utf8ToUtf16, failure in IsUtf8, a
 * one-byte step in CutUtf8. The 32-entry high table serves both directions, by index going to
 * Unicode and by linear search coming back. Utf8ToCp1252 goes through Utf8ToUtf16 first, so its
 * input gets the same lenient decoding.
 */
#include "platform/base/TextCodec.h"

#include <array>
#include <cstdint>

namespace setup {
namespace {

// Windows-1252 characters 0x80..0x9F; the five unassigned bytes map to the C1
// control of the same number, as Windows' own conversion does.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Bytes below 0x80 and from 0xA0 up have the same number as their code point; only 0x80..0x9F go
// through the table, e.g. byte 0x85 reads entry 5.
char32_t Cp1252ToCodePoint(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kCp1252High[byte - 0x80];
  return byte;
}

// The length of the valid UTF-8 sequence at text[pos] and its code point; 0 when the
// bytes there are no valid sequence (overlong forms and surrogates included).
std::size_t DecodeUtf8(std::string_view text, std::size_t pos, char32_t& codePoint) {
  // Offsets are relative to pos; callers keep pos inside the text, and the length check below
  // keeps later offsets inside too.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  std::size_t length;
  char32_t value;
  char32_t minimum;
  // Continuation bytes and 0xF8..0xFF match none of these lead patterns and fall through to the
  // invalid case.
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid rather than read past the end.
  if (pos + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  // The minimum rejects overlong forms: C0 80 gives value 0, below 0x80, so it returns 0.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  codePoint = value;
  return length;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // Two bytes carry 11 bits: U+00E9 becomes 0xC0|0x03 = 0xC3, then 0x80|0x29 = 0xA9.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t cp;
    std::size_t length = DecodeUtf8(text, pos, cp);
    // Invalid input advances one byte at a time, so a broken multi-byte sequence becomes one
    // Windows-1252 character per byte.
    if (length == 0) {
      cp = Cp1252ToCodePoint(static_cast<unsigned char>(text[pos]));
      length = 1;
    }
    pos += length;
    // Above U+FFFF a surrogate pair is written: U+1F600 minus 0x10000 is 0xF600, giving 0xD83D and
    // 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // A high surrogate is joined only with a low one directly after it, and the extra ++i consumes
    // both.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Every byte has a Windows-1252 meaning, so this cannot fail; each byte becomes one to three
  // UTF-8 bytes.
  for (char c : text) AppendUtf8(out, Cp1252ToCodePoint(static_cast<unsigned char>(c)));
  return out;
}

std::optional<std::string> Utf8ToCp1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // A character above U+FFFF arrives as two surrogate units, neither of which is in the table, so
  // it yields no value.
  for (char16_t unit : Utf8ToUtf16(text)) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
      out += static_cast<char>(unit);
      continue;
    }
    std::size_t i = 0;
    while (i < kCp1252High.size() && kCp1252High[i] != unit) ++i;
    if (i == kCp1252High.size()) return std::nullopt;
    out += static_cast<char>(0x80 + i);
  }
  return out;
}

bool IsUtf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t cp;
    const std::size_t length = DecodeUtf8(text, pos, cp);
    // Empty text counts as valid; the first invalid sequence ends the walk.
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

std::string_view CutUtf8(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < maxBytes;) {
    char32_t cp;
    std::size_t length = DecodeUtf8(text, pos, cp);
    if (length == 0) length = 1;  // a stray byte stands for itself
    // A sequence that would cross maxBytes is dropped whole: "a" followed by a 3-byte sequence,
    // with maxBytes 3, stops with end at 1.
    if (pos + length > maxBytes) break;
    pos += length;
    end = pos;
  }
  return text.substr(0, end);
}

}  // namespace setup
