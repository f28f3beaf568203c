// Conversions between the program's 8-bit texts (UTF-8, the locale encoding of this
// platform) and the encodings found in Windows files: UTF-16 and the Windows-1252 code
// page. Free of toolkit dependencies so that file readers built on it can be fuzzed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace setup {

// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);

// A byte that does not start a valid UTF-8 sequence is taken as a Windows-1252
// character, so that no input is lost.
std::u16string Utf8ToUtf16(std::string_view text);

// An unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

std::string Cp1252ToUtf8(std::string_view text);

// No value when a character has no Windows-1252 form.
std::optional<std::string> Utf8ToCp1252(std::string_view text);

// Whether the text is valid UTF-8 throughout.
bool IsUtf8(std::string_view text);

// The longest prefix of at most maxBytes bytes that does not end inside a UTF-8
// sequence, so that a cut text stays valid.
std::string_view CutUtf8(std::string_view text, std::size_t maxBytes);

}  // namespace setup
