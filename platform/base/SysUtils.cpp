/*
 * Implements the path-text and format helpers: paths are handled as plain text, and FormatArgs
 * walks the format once, taking the arguments in order.
 */
#include "platform/base/SysUtils.h"

namespace setup {

std::string IncludeTrailingPathDelimiter(std::string_view path) {
  std::string result(path);
  if (result.empty() || result.back() != '\\') result += '\\';
  return result;
}

std::string ExtractFilePath(std::string_view path) {
  // The colon counts too, so "C:file" gives "C:".
  const auto end = path.find_last_of("\\:");
  if (end == std::string_view::npos) return {};
  return std::string(path.substr(0, end + 1));
}

std::string FormatArgs(std::string_view format, const std::vector<FormatArg>& args) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    // A "%" that ends the format is copied as it stands.
    if (c != '%' || i + 1 == format.size()) {
      out += c;
      continue;
    }
    const char kind = format[i + 1];
    if (kind == '%') {
      out += '%';
      ++i;
    } else if (kind == 'd' && next < args.size() &&
               std::holds_alternative<std::int64_t>(args[next])) {
      out += std::to_string(std::get<std::int64_t>(args[next++]));
      ++i;
    } else if (kind == 's' && next < args.size() &&
               std::holds_alternative<std::string>(args[next])) {
      out += std::get<std::string>(args[next++]);
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace setup
