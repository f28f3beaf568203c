// Text helpers of the run-time library that the logic relies on, working on Windows
// path texts ("C:\KORVANEMAIN\") and on "%d"/"%s" format strings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace setup {

// The text with a "\" appended unless it already ends in one; "" gives "\".
std::string IncludeTrailingPathDelimiter(std::string_view path);

// The part of the path up to and including its last "\" or ":"; empty when it has neither.
std::string ExtractFilePath(std::string_view path);

using FormatArg = std::variant<std::int64_t, std::string>;

// Formats "%d" (whole number), "%s" (text) and "%%"; a directive without a matching
// argument of its kind is copied as it stands.
std::string FormatArgs(std::string_view format, const std::vector<FormatArg>& args);

inline FormatArg ToFormatArg(std::int64_t value) {
  return value;
}
inline FormatArg ToFormatArg(int value) {
  return std::int64_t{value};
}
inline FormatArg ToFormatArg(std::string_view text) {
  return std::string(text);
}
inline FormatArg ToFormatArg(const std::string& text) {
  return text;
}
inline FormatArg ToFormatArg(const char* text) {
  return std::string(text);
}

template <typename... Args>
std::string Format(std::string_view format, const Args&... args) {
  std::vector<FormatArg> list;
  (list.push_back(ToFormatArg(args)), ...);
  return FormatArgs(format, list);
}

}  // namespace setup
