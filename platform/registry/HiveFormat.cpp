/*
 * Reads and extends Wine's registry hive text. ParseHive takes its lines from LogicalLines, which
 * joins continued hex values. It opens a key on each bracketed line and adds each quoted or @
 * line, parsed by ParseValue with Unescape and ParseHexBytes, to the latest key, dropping lines it
 * cannot parse. WithHiveKey appends an escaped key header with its timestamp.
 */
#include "platform/registry/HiveFormat.h"

#include <cstdio>

#include "platform/base/TextCodec.h"

namespace setup {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads an escaped text from pos up to the unescaped terminator, leaving pos after it.
// Unescaped bytes are UTF-8; "\x" takes up to four hex digits and "\" up to three octal
// ones, each a UTF-16 unit. False when the terminator is missing.
bool Unescape(std::string_view line, std::size_t& pos, char terminator, std::u16string& out) {
  std::string raw;
  const auto flush = [&] {
    out += Utf8ToUtf16(raw);
    raw.clear();
  };
  while (pos < line.size()) {
    const char c = line[pos++];
    if (c == terminator) {
      flush();
      return true;
    }
    // A backslash as the line's last character has nothing to escape and is kept as a plain byte.
    if (c != '\\' || pos == line.size()) {
      raw += c;
      continue;
    }
    // Escapes give UTF-16 units directly, so the UTF-8 bytes gathered so far are converted first
    // to keep the text in order.
    flush();
    const char e = line[pos++];
    if (e == 'x' && pos < line.size() && HexDigit(line[pos]) >= 0) {
      unsigned value = 0;
      // Example: \x41g reads 4 and 1, stops at g and adds U+0041; a fifth digit is left as
      // ordinary text.
      for (int n = 0; n < 4 && pos < line.size() && HexDigit(line[pos]) >= 0; ++n)
        value = value * 16 + static_cast<unsigned>(HexDigit(line[pos++]));
      out += static_cast<char16_t>(value);
    } else if (e >= '0' && e <= '7') {
      unsigned value = static_cast<unsigned>(e - '0');
      // The first digit is e itself, so at most two more are read: \101 gives U+0041, while \18
      // gives U+0001 followed by 8.
      for (int n = 1; n < 3 && pos < line.size() && line[pos] >= '0' && line[pos] <= '7'; ++n)
        value = value * 8 + static_cast<unsigned>(line[pos++] - '0');
      out += static_cast<char16_t>(value);
    } else {
      // Letters map by position to control characters, so \n gives a newline; any other escaped
      // character stands for itself.
      static constexpr std::string_view kLetters = "abefnrtv";
      static constexpr std::u16string_view kControls = u"\a\b\x1b\f\n\r\t\v";
      const std::size_t i = kLetters.find(e);
      out += i == std::string_view::npos ? static_cast<char16_t>(static_cast<unsigned char>(e))
                                         : kControls[i];
    }
  }
  flush();
  return false;
}

bool StartsWith(std::string_view text, std::size_t pos, std::string_view prefix) {
  return text.substr(pos, prefix.size()) == prefix;
}

std::u16string FromUtf16Le(std::string_view bytes) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                  (static_cast<unsigned char>(bytes[i + 1]) << 8));
  return text;
}

// "hex:01,02,..." data; false on a malformed byte.
bool ParseHexBytes(std::string_view text, std::string& bytes) {
  for (std::size_t pos = 0; pos < text.size();) {
    const char c = text[pos];
    if (c == ',' || c == ' ' || c == '\t' || c == '\\') {
      ++pos;
      continue;
    }
    // Each byte is exactly two adjacent hex digits: in 1,02 the 1 is followed by a comma, and the
    // whole value fails.
    if (pos + 1 >= text.size() || HexDigit(c) < 0 || HexDigit(text[pos + 1]) < 0) return false;
    bytes += static_cast<char>(HexDigit(c) * 16 + HexDigit(text[pos + 1]));
    pos += 2;
  }
  return true;
}

std::optional<RegistryValue> ParseValue(std::string_view line) {
  RegistryValue value;
  // The first character is the opening quote of the name or the @ of the default value, which
  // keeps an empty name.
  std::size_t pos = 1;
  if (line[0] == '"') {
    std::u16string name;
    if (!Unescape(line, pos, '"', name)) return std::nullopt;
    value.name = Utf16ToUtf8(name);
  }
  if (pos >= line.size() || line[pos] != '=') return std::nullopt;
  ++pos;

  if (StartsWith(line, pos, "\"") || StartsWith(line, pos, "str(")) {
    value.type = REG_SZ;
    if (line[pos] == 's') {
      pos += 4;
      value.type = 0;
      while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9')
        value.type = value.type * 10 + static_cast<std::uint32_t>(line[pos++] - '0');
      if (!StartsWith(line, pos, "):\"")) return std::nullopt;
      // Example: str(2):"x" gives type 2; after the ) pos moves two places onto the quote, which
      // the step below skips just as it does for a plain string.
      pos += 2;
    }
    ++pos;
    if (!Unescape(line, pos, '"', value.text)) return std::nullopt;
    return value;
  }
  if (StartsWith(line, pos, "dword:")) {
    std::uint32_t number = 0;
    pos += 6;
    // Example: dword:0000012c gives 300, stored below as the little-endian bytes 2c 01 00 00.
    for (; pos < line.size() && HexDigit(line[pos]) >= 0; ++pos)
      number = number * 16 + static_cast<std::uint32_t>(HexDigit(line[pos]));
    value.type = REG_DWORD;
    for (int i = 0; i < 4; ++i) value.bytes += static_cast<char>(number >> (8 * i));
    return value;
  }
  if (StartsWith(line, pos, "hex")) {
    pos += 3;
    value.type = REG_BINARY;
    if (StartsWith(line, pos, "(")) {
      value.type = 0;
      // The type in hex( ) is hexadecimal, so hex(b): gives type 11; empty parentheses give type
      // 0.
      for (++pos; pos < line.size() && HexDigit(line[pos]) >= 0; ++pos)
        value.type = value.type * 16 + static_cast<std::uint32_t>(HexDigit(line[pos]));
      if (!StartsWith(line, pos, ")")) return std::nullopt;
      ++pos;
    }
    if (!StartsWith(line, pos, ":") || !ParseHexBytes(line.substr(pos + 1), value.bytes))
      return std::nullopt;
    if (value.type == REG_SZ || value.type == REG_EXPAND_SZ) value.text = FromUtf16Le(value.bytes);
    return value;
  }
  return std::nullopt;
}

// The hive's lines, with the continuation lines of long hex values joined to theirs.
std::vector<std::string> LogicalLines(std::string_view contents) {
  std::vector<std::string> lines;
  bool continued = false;
  while (!contents.empty()) {
    std::size_t end = contents.find('\n');
    std::string_view line = contents.substr(0, end);
    contents.remove_prefix(end == std::string_view::npos ? contents.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (continued) {
      while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
      lines.back() += line;
    } else {
      lines.emplace_back(line);
    }
    // Only a line that is not a key and holds =hex continues when it ends in a backslash; the
    // backslash is removed before the next line is appended.
    continued = !lines.back().empty() && lines.back().back() == '\\' &&
                lines.back().front() != '[' && lines.back().find("=hex") != std::string::npos;
    if (continued) lines.back().pop_back();
  }
  return lines;
}

}  // namespace

std::vector<HiveKey> ParseHive(std::string_view contents) {
  std::vector<HiveKey> keys;
  for (const std::string& line : LogicalLines(contents)) {
    if (line.empty()) continue;
    if (line[0] == '[') {
      std::size_t pos = 1;
      std::u16string path;
      // A key line without its closing bracket is skipped, so value lines after it go to the key
      // before it, if there is one.
      if (!Unescape(line, pos, ']', path)) continue;
      keys.push_back({Utf16ToUtf8(path), {}});
    } else if (!keys.empty() && (line[0] == '"' || line[0] == '@')) {
      if (auto value = ParseValue(line)) keys.back().values.push_back(std::move(*value));
    }
  }
  return keys;
}

std::string WithHiveKey(std::string_view contents, std::string_view path, std::time_t now) {
  std::string out(contents);
  if (out.empty()) {
    out = std::string(kHiveHeader) + "\n";
  } else if (out.back() != '\n') {
    out += '\n';
  }
  // The blank line separates the new key from what precedes it; the key is appended even if one
  // with this path already exists.
  out += "\n[";
  char escaped[8];
  for (char16_t c : Utf8ToUtf16(path)) {
    if (c == '\\' || c == '[' || c == ']') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c > 0x7E) {
      std::snprintf(escaped, sizeof escaped, c < 0x20 ? "\\%03o" : "\\x%04x",
                    static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  // The stamp in seconds since 1970, and the same moment as a FILETIME, as Wine keeps it.
  const auto seconds = static_cast<unsigned long long>(now);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "] %llu\n#time=%llx\n", seconds,
                (seconds + 11644473600ULL) * 10000000ULL);
  out += stamp;
  return out;
}

}  // namespace setup
