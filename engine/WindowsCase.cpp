/*
 * Builds a case-blind key for UTF-8 names. WindowsCaseKey walks the name, and Decode reads one
 * UTF-8 sequence at a time. Upper maps each code point to its upper case by a binary search over
 * kRuns, and Encode writes the result back as UTF-8. A byte that starts no valid sequence is
 * copied unchanged, so two names that differ only in letters this table pairs give the same key,
 * and text that is not UTF-8 still gives a key.
 */
#include "engine/WindowsCase.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace setup::engine {
namespace {

// Runs of characters of the Basic Multilingual Plane with one upper-case letter each:
// first, count, stride (1 or 2, for alternating upper and lower case) and the distance
// to the upper-case letter. Characters outside these runs are their own upper case, as
// is every character past the plane: Windows compares names one UTF-16 unit at a time.
// The dotless i and the long s keep their own case: Windows' table gives no letter
// outside ASCII an ASCII upper case, so "ı" is not "i" there.
struct Run {
  std::uint16_t first;
  // The number of letters in the run, not the span it covers: the run reaches (count - 1) * stride
  // + 1 units, so count 3 with stride 2 covers 5.
  std::uint16_t count;
  std::uint8_t stride;
  // Signed because many runs map down, and 32 bits wide because some distances do not fit 16 bits.
  std::int32_t delta;
};

// Must stay sorted by first with no overlapping runs, because Upper's binary search only ever
// checks the last run that starts at or before a character.
constexpr Run kRuns[] = {
    {0x0061, 26, 1, -32},    {0x00B5, 1, 1, 743},    {0x00E0, 23, 1, -32},   {0x00F8, 7, 1, -32},
    {0x00FF, 1, 1, 121},     {0x0101, 24, 2, -1},    {0x0133, 3, 2, -1},     {0x013A, 8, 2, -1},
    {0x014B, 23, 2, -1},     {0x017A, 3, 2, -1},     {0x0180, 1, 1, 195},    {0x0183, 2, 2, -1},
    {0x0188, 1, 1, -1},      {0x018C, 1, 1, -1},     {0x0192, 1, 1, -1},     {0x0195, 1, 1, 97},
    {0x0199, 1, 1, -1},      {0x019A, 1, 1, 163},    {0x019E, 1, 1, 130},    {0x01A1, 3, 2, -1},
    {0x01A8, 1, 1, -1},      {0x01AD, 1, 1, -1},     {0x01B0, 1, 1, -1},     {0x01B4, 2, 2, -1},
    {0x01B9, 1, 1, -1},      {0x01BD, 1, 1, -1},     {0x01BF, 1, 1, 56},     {0x01C5, 1, 1, -1},
    {0x01C6, 1, 1, -2},      {0x01C8, 1, 1, -1},     {0x01C9, 1, 1, -2},     {0x01CB, 1, 1, -1},
    {0x01CC, 1, 1, -2},      {0x01CE, 8, 2, -1},     {0x01DD, 1, 1, -79},    {0x01DF, 9, 2, -1},
    {0x01F2, 1, 1, -1},      {0x01F3, 1, 1, -2},     {0x01F5, 1, 1, -1},     {0x01F9, 20, 2, -1},
    {0x0223, 9, 2, -1},      {0x023C, 1, 1, -1},     {0x023F, 2, 1, 10815},  {0x0242, 1, 1, -1},
    {0x0247, 5, 2, -1},      {0x0250, 1, 1, 10783},  {0x0251, 1, 1, 10780},  {0x0252, 1, 1, 10782},
    {0x0253, 1, 1, -210},    {0x0254, 1, 1, -206},   {0x0256, 2, 1, -205},   {0x0259, 1, 1, -202},
    {0x025B, 1, 1, -203},    {0x025C, 1, 1, 42319},  {0x0260, 1, 1, -205},   {0x0261, 1, 1, 42315},
    {0x0263, 1, 1, -207},    {0x0265, 1, 1, 42280},  {0x0266, 1, 1, 42308},  {0x0268, 1, 1, -209},
    {0x0269, 1, 1, -211},    {0x026A, 1, 1, 42308},  {0x026B, 1, 1, 10743},  {0x026C, 1, 1, 42305},
    {0x026F, 1, 1, -211},    {0x0271, 1, 1, 10749},  {0x0272, 1, 1, -213},   {0x0275, 1, 1, -214},
    {0x027D, 1, 1, 10727},   {0x0280, 1, 1, -218},   {0x0282, 1, 1, 42307},  {0x0283, 1, 1, -218},
    {0x0287, 1, 1, 42282},   {0x0288, 1, 1, -218},   {0x0289, 1, 1, -69},    {0x028A, 2, 1, -217},
    {0x028C, 1, 1, -71},     {0x0292, 1, 1, -219},   {0x029D, 1, 1, 42261},  {0x029E, 1, 1, 42258},
    {0x0345, 1, 1, 84},      {0x0371, 2, 2, -1},     {0x0377, 1, 1, -1},     {0x037B, 3, 1, 130},
    {0x03AC, 1, 1, -38},     {0x03AD, 3, 1, -37},    {0x03B1, 17, 1, -32},   {0x03C2, 1, 1, -31},
    {0x03C3, 9, 1, -32},     {0x03CC, 1, 1, -64},    {0x03CD, 2, 1, -63},    {0x03D0, 1, 1, -62},
    {0x03D1, 1, 1, -57},     {0x03D5, 1, 1, -47},    {0x03D6, 1, 1, -54},    {0x03D7, 1, 1, -8},
    {0x03D9, 12, 2, -1},     {0x03F0, 1, 1, -86},    {0x03F1, 1, 1, -80},    {0x03F2, 1, 1, 7},
    {0x03F3, 1, 1, -116},    {0x03F5, 1, 1, -96},    {0x03F8, 1, 1, -1},     {0x03FB, 1, 1, -1},
    {0x0430, 32, 1, -32},    {0x0450, 16, 1, -80},   {0x0461, 17, 2, -1},    {0x048B, 27, 2, -1},
    {0x04C2, 7, 2, -1},      {0x04CF, 1, 1, -15},    {0x04D1, 48, 2, -1},    {0x0561, 38, 1, -48},
    {0x10D0, 43, 1, 3008},   {0x10FD, 3, 1, 3008},   {0x13F8, 6, 1, -8},     {0x1C80, 1, 1, -6254},
    {0x1C81, 1, 1, -6253},   {0x1C82, 1, 1, -6244},  {0x1C83, 2, 1, -6242},  {0x1C85, 1, 1, -6243},
    {0x1C86, 1, 1, -6236},   {0x1C87, 1, 1, -6181},  {0x1C88, 1, 1, 35266},  {0x1D79, 1, 1, 35332},
    {0x1D7D, 1, 1, 3814},    {0x1D8E, 1, 1, 35384},  {0x1E01, 75, 2, -1},    {0x1E9B, 1, 1, -59},
    {0x1EA1, 48, 2, -1},     {0x1F00, 8, 1, 8},      {0x1F10, 6, 1, 8},      {0x1F20, 8, 1, 8},
    {0x1F30, 8, 1, 8},       {0x1F40, 6, 1, 8},      {0x1F51, 4, 2, 8},      {0x1F60, 8, 1, 8},
    {0x1F70, 2, 1, 74},      {0x1F72, 4, 1, 86},     {0x1F76, 2, 1, 100},    {0x1F78, 2, 1, 128},
    {0x1F7A, 2, 1, 112},     {0x1F7C, 2, 1, 126},    {0x1FB0, 2, 1, 8},      {0x1FBE, 1, 1, -7205},
    {0x1FD0, 2, 1, 8},       {0x1FE0, 2, 1, 8},      {0x1FE5, 1, 1, 7},      {0x214E, 1, 1, -28},
    {0x2170, 16, 1, -16},    {0x2184, 1, 1, -1},     {0x24D0, 26, 1, -26},   {0x2C30, 48, 1, -48},
    {0x2C61, 1, 1, -1},      {0x2C65, 1, 1, -10795}, {0x2C66, 1, 1, -10792}, {0x2C68, 3, 2, -1},
    {0x2C73, 1, 1, -1},      {0x2C76, 1, 1, -1},     {0x2C81, 50, 2, -1},    {0x2CEC, 2, 2, -1},
    {0x2CF3, 1, 1, -1},      {0x2D00, 38, 1, -7264}, {0x2D27, 1, 1, -7264},  {0x2D2D, 1, 1, -7264},
    {0xA641, 23, 2, -1},     {0xA681, 14, 2, -1},    {0xA723, 7, 2, -1},     {0xA733, 31, 2, -1},
    {0xA77A, 2, 2, -1},      {0xA77F, 5, 2, -1},     {0xA78C, 1, 1, -1},     {0xA791, 2, 2, -1},
    {0xA794, 1, 1, 48},      {0xA797, 10, 2, -1},    {0xA7B5, 8, 2, -1},     {0xA7C8, 2, 2, -1},
    {0xA7D1, 1, 1, -1},      {0xA7D7, 2, 2, -1},     {0xA7F6, 1, 1, -1},     {0xAB53, 1, 1, -928},
    {0xAB70, 80, 1, -38864}, {0xFF41, 26, 1, -32},
};

char32_t Upper(char32_t c) {
  // Past the Basic Multilingual Plane nothing is folded, which matches the per-UTF-16-unit
  // comparison.
  if (c > 0xFFFF) return c;
  // The last run starting at or before c.
  const auto after =
      std::upper_bound(std::begin(kRuns), std::end(kRuns), c,
                       [](char32_t value, const Run& run) { return value < run.first; });
  // The character lies below the first run, so no run can hold it.
  if (after == std::begin(kRuns)) return c;
  const Run& run = *std::prev(after);
  const char32_t offset = c - run.first;
  // Takes c only if it falls on the run's stride and within count. With first F, stride 2 and
  // count 3, F+2 and F+4 map, but F+1 (off stride) and F+6 (past the end) stay as they are.
  if (offset % run.stride != 0 || offset / run.stride >= run.count) return c;
  // The arithmetic is done in a signed type so that a negative delta subtracts, rather than
  // wrapping the unsigned char32_t.
  return static_cast<char32_t>(static_cast<std::int32_t>(c) + run.delta);
}

// Decodes one UTF-8 sequence at text[at]; no value for a byte that starts none, which
// then stands for itself.
bool Decode(std::string_view text, std::size_t& at, char32_t& c) {
  // Casting to unsigned char keeps bytes of 0x80 and above from reading as negative in the mask
  // tests.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  char32_t value = 0;
  // The smallest value each length may encode; anything below it is an overlong form.
  char32_t least = 0;
  if (lead < 0x80) {
    c = lead;
    ++at;
    return true;
  }
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    // A continuation byte (10xxxxxx) or a lead of 0xF8 and above starts no sequence.
    return false;
  }
  // A sequence cut off by the end of the text fails, and at is left where it was.
  if (at + length > text.size()) return false;
  for (std::size_t i = 1; i < length; ++i) {
    // On failure at is not advanced, so the caller copies just the lead byte, and the following
    // bytes are decoded afresh. For example, C3 41 gives C3 and then 'A'.
    if ((byte(at + i) & 0xC0) != 0x80) return false;
    // For C3 A9, value starts as 0x03, and (0x03 << 6) | 0x29 gives 0xE9.
    value = value << 6 | (byte(at + i) & 0x3F);
  }
  // Refuses overlong forms, such as C0 80 (value 0 < least 0x80), code points above 0x10FFFF, and
  // surrogates.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  c = value;
  at += length;
  return true;
}

// Reverses Decode's bit layout. For example, 0xE9 is below 0x800, so it becomes 0xC0 | 0x03 and
// 0x80 | 0x29, that is C3 A9.
void Encode(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string WindowsCaseKey(std::string_view name) {
  std::string key;
  // Only a hint: an upper-case letter may take a different number of UTF-8 bytes than its lower
  // case, so the key can be longer or shorter than the name.
  key.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    char32_t c = 0;
    if (Decode(name, at, c)) {
      Encode(Upper(c), key);
    } else {
      // The undecodable byte stands for itself, which keeps distinct invalid names distinct.
      key += name[at++];
    }
  }
  return key;
}

}  // namespace setup::engine
