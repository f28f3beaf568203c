// The one rule for names whose letter case carries no meaning: settings sections and
// keys, registry keys and value names, file and archive entry names, header fields,
// hexadecimal digests, class and property names. Only A-Z pair with a-z, whatever the
// C locale says: std::tolower and std::toupper follow it, and under a Turkish locale
// "I" and "i" are not one letter for them. Header-only, so that the engine module
// shares it.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace setup {

template <typename Char>
constexpr Char AsciiLower(Char c) {
  return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

template <typename Char>
constexpr Char AsciiUpper(Char c) {
  return c >= Char('a') && c <= Char('z') ? static_cast<Char>(c - Char('a') + Char('A')) : c;
}

// A drive letter, for instance; std::isalpha also takes the letters of the locale's
// 8-bit character set.
template <typename Char>
constexpr bool IsAsciiLetter(Char c) {
  return AsciiLower(c) >= Char('a') && AsciiLower(c) <= Char('z');
}

template <typename Char>
bool EqualsNoCase(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](Char x, Char y) { return AsciiLower(x) == AsciiLower(y); });
}

inline bool EqualsNoCase(std::string_view a, std::string_view b) {
  return EqualsNoCase<char>(a, b);
}

inline bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// The text in one case, for keys of maps that must find a name in any case.
inline std::string AsciiLowerText(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), AsciiLower<char>);
  return out;
}

inline std::string AsciiUpperText(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), AsciiUpper<char>);
  return out;
}

}  // namespace setup
