/*
 * Converts text between UTF-8 and UTF-16 by calling the Windows converters twice, once to learn
 * the length and once to fill a string of exactly that length. The path helpers build on those two
 * conversions. ApiPath turns a native path into the form the wide API accepts past MAX_PATH.
 * SystemMessage turns an error code into trimmed UTF-8 text.
 */
#include "platform/base/WideText_win.h"

#include <windows.h>

namespace setup {

std::wstring Utf8ToWide(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // With a null output buffer the call only returns the count of UTF-16 units needed. The explicit
  // input length means no terminator is counted. A failure returns 0, which leaves the result
  // empty.
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string WideToUtf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // Same size query as in Utf8ToWide, counting bytes this time; the two null arguments are the
  // default-character options, which UTF-8 does not allow.
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

std::string PathText(const std::filesystem::path& path) {
  return WideToUtf8(path.native());
}

std::filesystem::path PathFromText(std::string_view text) {
  return std::filesystem::path(Utf8ToWide(text));
}

std::wstring ApiPath(const std::filesystem::path& path) {
  std::wstring text = path.native();
  // The "\\?\" form passes the path on literally, so forward slashes must already be backslashes.
  for (auto& c : text)
    if (c == L'/') c = L'\\';
  // For example "C:\a\b" stays as it is, while a 300-character "C:\..." becomes "\\?\C:\...".
  if (text.size() < MAX_PATH || text.rfind(L"\\\\?\\", 0) == 0) return text;
  if (text.size() >= 3 && text[1] == L':' && text[2] == L'\\') return L"\\\\?\\" + text;
  // A share such as "\\server\share\x" past the limit becomes "\\?\UNC\server\share\x".
  if (text.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + text.substr(2);
  return text;
}

std::string SystemMessage(std::uint32_t code) {
  wchar_t* text = nullptr;
  // ALLOCATE_BUFFER makes the system allocate the text and store its address in text, hence the
  // cast of &text; that buffer is returned with LocalFree.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string words = length && text ? WideToUtf8(std::wstring_view(text, length)) : "";
  if (text) LocalFree(text);
  // The system ends its words with a line break, so "Access is denied.\r\n" comes back as "Access
  // is denied.".
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' '))
    words.pop_back();
  return words;
}

}  // namespace setup
