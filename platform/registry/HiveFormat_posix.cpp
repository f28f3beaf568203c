#include "platform/registry/HiveFormat_posix.h"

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
    if (c != '\\' || pos == line.size()) {
      raw += c;
      continue;
    }
    flush();
    const char e = line[pos++];
    if (e == 'x' && pos < line.size() && HexDigit(line[pos]) >= 0) {
      unsigned value = 0;
      for (int n = 0; n < 4 && pos < line.size() && HexDigit(line[pos]) >= 0; ++n)
        value = value * 16 + static_cast<unsigned>(HexDigit(line[pos++]));
      out += static_cast<char16_t>(value);
    } else if (e >= '0' && e <= '7') {
      unsigned value = static_cast<unsigned>(e - '0');
      for (int n = 1; n < 3 && pos < line.size() && line[pos] >= '0' && line[pos] <= '7'; ++n)
        value = value * 8 + static_cast<unsigned>(line[pos++] - '0');
      out += static_cast<char16_t>(value);
    } else {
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

std::u16string FromUtf16Le(std::string_view bytes) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                  (static_cast<unsigned char>(bytes[i + 1]) << 8));
  return text;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view SkipSpaces(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  return text;
}

// The hive's lines one at a time, without their line ends.
class LineReader {
 public:
  explicit LineReader(std::string_view contents) : rest_(contents) {}
  std::optional<std::string_view> Next() {
    if (rest_.empty()) return std::nullopt;
    const std::size_t end = rest_.find('\n');
    std::string_view line = rest_.substr(0, end);
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }

 private:
  std::string_view rest_;
};

// Comma-separated hex bytes ("01,2,ff"), continued on the next lines while a line ends
// in a backslash. False when malformed.
bool ParseHexBytes(std::string_view text, LineReader& lines, std::string& bytes) {
  for (;;) {
    while (!text.empty() && HexDigit(text.front()) >= 0) {
      unsigned value = 0;
      while (!text.empty() && HexDigit(text.front()) >= 0) {
        value = value * 16 + static_cast<unsigned>(HexDigit(text.front()));
        if (value > 0xFF) return false;
        text.remove_prefix(1);
      }
      bytes += static_cast<char>(value);
      text = SkipSpaces(text);
      if (!text.empty() && text.front() == ',') text.remove_prefix(1);
      text = SkipSpaces(text);
    }
    text = SkipSpaces(text);
    if (text.empty()) return true;
    if (text.front() != '\\') return false;
    const auto next = lines.Next();
    if (!next) return false;
    text = SkipSpaces(*next);
  }
}

// The data after "name=", by its type tag. False when malformed.
bool ParseData(std::string_view data, LineReader& lines, RegistryValue& value) {
  static constexpr std::pair<std::string_view, std::uint32_t> kStrings[] = {
      {"\"", REG_SZ},
      {"str:\"", REG_SZ},
      {"str(2):\"", REG_EXPAND_SZ},
      {"str(7):\"", REG_MULTI_SZ}};
  for (const auto& [tag, type] : kStrings) {
    if (!data.starts_with(tag)) continue;
    value.type = type;
    std::size_t pos = tag.size();
    return Unescape(data, pos, '"', value.text);
  }
  if (data.starts_with("dword:")) {
    data.remove_prefix(6);
    std::uint32_t number = 0;
    for (; !data.empty() && HexDigit(data.front()) >= 0; data.remove_prefix(1))
      number = number * 16 + static_cast<std::uint32_t>(HexDigit(data.front()));
    value.type = REG_DWORD;
    for (int i = 0; i < 4; ++i) value.bytes += static_cast<char>(number >> (8 * i));
    return true;
  }
  if (data.starts_with("hex:")) {
    value.type = REG_BINARY;
    data.remove_prefix(4);
  } else if (data.starts_with("hex(")) {
    data.remove_prefix(4);
    std::size_t digits = 0;
    value.type = 0;
    for (; digits < data.size() && HexDigit(data[digits]) >= 0; ++digits)
      value.type = value.type * 16 + static_cast<std::uint32_t>(HexDigit(data[digits]));
    if (digits == 0 || data.substr(digits, 2) != "):") return false;
    data.remove_prefix(digits + 2);
  } else {
    return false;
  }
  if (!ParseHexBytes(data, lines, value.bytes)) return false;
  if (value.type == REG_SZ || value.type == REG_EXPAND_SZ) value.text = FromUtf16Le(value.bytes);
  return true;
}

// A value line ("name"=data or @=data). No value when its name is malformed; a value
// with malformed data is kept without data or type, as Wine keeps it.
std::optional<RegistryValue> ParseValue(std::string_view line, LineReader& lines) {
  RegistryValue value;
  std::size_t pos = 1;
  if (line[0] == '"') {
    std::u16string name;
    if (!Unescape(line, pos, '"', name)) return std::nullopt;
    value.name = Utf16ToUtf8(name);
  }
  line = SkipSpaces(line.substr(pos));
  if (line.empty() || line.front() != '=') return std::nullopt;
  if (!ParseData(SkipSpaces(line.substr(1)), lines, value)) {
    value.type = REG_NONE;
    value.text.clear();
    value.bytes.clear();
  }
  return value;
}

}  // namespace

// Reads the hive the way Wine loads it: leading blanks do not count, a line is a key
// section, a value, an option ("#...") or a comment (";..."), and only hex data continues
// on the next line.
std::vector<HiveKey> ParseHive(std::string_view contents) {
  std::vector<HiveKey> keys;
  LineReader lines(contents);
  while (const auto next = lines.Next()) {
    const std::string_view line = SkipSpaces(*next);
    if (line.empty()) continue;
    if (line[0] == '[') {
      std::size_t pos = 1;
      std::u16string path;
      if (!Unescape(line, pos, ']', path)) continue;
      keys.push_back({Utf16ToUtf8(path), {}});
    } else if (!keys.empty() && (line[0] == '"' || line[0] == '@')) {
      if (auto value = ParseValue(line, lines)) keys.back().values.push_back(std::move(*value));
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
