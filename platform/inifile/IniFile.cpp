#include "platform/inifile/IniFile.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "platform/base/Exception.h"
#include "platform/base/NoCase.h"
#include "platform/base/SysUtils.h"
#include "platform/base/TextCodec.h"
#include "platform/base/Translate.h"
#include "platform/base/WholeFile.h"

namespace setup {
namespace {

// The file's lines are edited as code units of its own encoding, so that every other
// line goes back byte for byte whatever it holds.
template <typename Char>
using Text = std::basic_string_view<Char>;

template <typename Char>
struct Line {
  Text<Char> text;  // without its line end
  Text<Char> end;   // "\r\n", "\n" or "" for a last line without one
};

template <typename Char>
std::vector<Line<Char>> SplitLines(Text<Char> contents) {
  std::vector<Line<Char>> lines;
  while (!contents.empty()) {
    const std::size_t lf = contents.find(Char('\n'));
    if (lf == Text<Char>::npos) {
      lines.push_back({contents, {}});
      break;
    }
    const std::size_t textEnd = lf > 0 && contents[lf - 1] == Char('\r') ? lf - 1 : lf;
    lines.push_back({contents.substr(0, textEnd), contents.substr(textEnd, lf + 1 - textEnd)});
    contents.remove_prefix(lf + 1);
  }
  return lines;
}

template <typename Char>
bool IsBlank(Char c) {
  return c == Char(' ') || c == Char('\t') || c == Char('\r');
}

template <typename Char>
Text<Char> Trim(Text<Char> text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The name of a section header line ("[name]", blanks around the name ignored).
template <typename Char>
std::optional<Text<Char>> SectionName(Text<Char> line) {
  line = Trim(line);
  if (line.empty() || line.front() != Char('[')) return std::nullopt;
  const std::size_t close = line.rfind(Char(']'));
  if (close == Text<Char>::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

// The key of a line inside a section: the text before "=" (or the whole line), blanks
// around it ignored.
template <typename Char>
Text<Char> KeyName(Text<Char> line) {
  return Trim(line.substr(0, line.find(Char('='))));
}

template <typename Char>
std::basic_string<Char> WithProfileText(Text<Char> contents, Text<Char> section, Text<Char> ident,
                                        Text<Char> value) {
  using String = std::basic_string<Char>;
  const String lineEnd{Char('\r'), Char('\n')};
  section = Trim(section);
  ident = Trim(ident);
  const std::vector<Line<Char>> lines = SplitLines(contents);
  const String keyLine = String(ident) + Char('=') + String(value) + lineEnd;

  // Windows reads and writes only the first section of a name; later ones with the
  // same name are left alone.
  std::size_t header = lines.size();
  for (std::size_t i = 0; i < lines.size() && header == lines.size(); ++i)
    if (auto name = SectionName(lines[i].text); name && EqualsNoCase(*name, section)) header = i;

  std::size_t replace = lines.size();
  std::size_t insertAfter = header;
  if (header < lines.size()) {
    for (std::size_t i = header + 1; i < lines.size() && !SectionName(lines[i].text); ++i) {
      if (Trim(lines[i].text).empty()) continue;
      insertAfter = i;
      if (replace == lines.size() && EqualsNoCase(KeyName(lines[i].text), ident)) replace = i;
    }
  }

  String out;
  out.reserve(contents.size() + keyLine.size() + section.size() + 4);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i == replace) {
      out += keyLine;
      continue;
    }
    out += lines[i].text;
    out += lines[i].end;
    if (i == insertAfter && replace == lines.size()) {
      if (lines[i].end.empty()) out += lineEnd;
      out += keyLine;
    }
  }
  if (header == lines.size()) {
    if (!lines.empty() && lines.back().end.empty()) out += lineEnd;
    out += Char('[') + String(section) + Char(']') + lineEnd + keyLine;
  }
  return out;
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

std::u16string FromUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    units += static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
  }
  return units;
}

void AppendUtf16(std::string& out, std::u16string_view units, bool bigEndian) {
  for (const char16_t unit : units) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
  }
}

// The code points of a UTF-8 text, pairs of UTF-16 halves joined.
std::u32string CodePoints(std::string_view text) {
  std::u32string points;
  const std::u16string units = Utf8ToUtf16(text);
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      points += static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00));
      continue;
    }
    points += unit;
  }
  return points;
}

std::string CodePointName(char32_t point) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(point));
  return name;
}

// A line break in a text would become lines of their own in the file, a NUL would end
// it for Windows' readers: no control character is written.
std::optional<char32_t> FirstControl(std::string_view text) {
  for (const char32_t point : CodePoints(text))
    if (point < 0x20 || point == 0x7F) return point;
  return std::nullopt;
}

// The first character of the text that Windows-1252 lacks.
std::optional<char32_t> FirstUnrepresentable(std::string_view text) {
  for (const char32_t point : CodePoints(text)) {
    std::string one;
    AppendUtf8(one, point);
    if (!Utf8ToCp1252(one)) return point;
  }
  return std::nullopt;
}

bool HasMark(std::string_view file) {
  return file.starts_with(kUtf8Mark) || file.starts_with(kUtf16LeMark) ||
         file.starts_with(kUtf16BeMark);
}

}  // namespace

std::string WithProfileString(std::string_view contents, std::string_view section,
                              std::string_view ident, std::string_view value) {
  return WithProfileText(contents, section, ident, value);
}

std::optional<std::string> WithProfileStringInFile(std::string_view file, std::string_view section,
                                                   std::string_view ident, std::string_view value) {
  // A file that starts with a UTF-8 mark is read as UTF-8 past it by the readers that
  // honour the mark; the mark and that encoding stay.
  if (file.starts_with(kUtf8Mark))
    return std::string(kUtf8Mark) +
           WithProfileString(file.substr(kUtf8Mark.size()), section, ident, value);

  // A UTF-16 file with its mark stays UTF-16 in its own byte order, as Windows keeps it.
  const bool littleEndian = file.starts_with(kUtf16LeMark);
  if (littleEndian || file.starts_with(kUtf16BeMark)) {
    if (file.size() % 2 != 0) return std::nullopt;  // half a character: not a text we know
    const std::u16string units = FromUtf16(file.substr(2), !littleEndian);
    const std::u16string s = Utf8ToUtf16(section), k = Utf8ToUtf16(ident), v = Utf8ToUtf16(value);
    std::string out(file.substr(0, 2));
    AppendUtf16(out, WithProfileText<char16_t>(units, s, k, v), !littleEndian);
    return out;
  }

  // Everything else is 8-bit Windows text: a character outside the code page would reach
  // the file's readers as a different one, so such a text is not written at all.
  const auto ansiSection = Utf8ToCp1252(section);
  const auto ansiIdent = Utf8ToCp1252(ident);
  const auto ansiValue = Utf8ToCp1252(value);
  if (!ansiSection || !ansiIdent || !ansiValue) return std::nullopt;
  return WithProfileString(file, *ansiSection, *ansiIdent, *ansiValue);
}

TIniFile::TIniFile(const FileSystem& files, std::string fileName)
    : files_(files), fileName_(std::move(fileName)) {}

void TIniFile::WriteString(std::string_view section, std::string_view ident,
                           std::string_view value) {
  const auto fail = [&] {
    return EIniFileException(Format(_(N_("Unable to write to %s")), fileName_));
  };
  for (const std::string_view text : {section, ident, value}) {
    if (const auto control = FirstControl(text))
      throw EIniFileException(
          Format(_(N_("Unable to write to %s: the text holds the control character %s")), fileName_,
                 CodePointName(*control)));
  }
  const auto native = files_.ToNative(fileName_);
  if (!native) throw fail();

  std::string contents;
  std::error_code error;
  if (std::filesystem::exists(*native, error)) {
    auto bytes = ReadWholeFile(*native);  // refuses a FIFO or device unopened
    if (!bytes) throw fail();
    contents = std::move(*bytes);
  }
  const auto updated = WithProfileStringInFile(contents, section, ident, value);
  if (!updated && !HasMark(contents)) {
    for (const std::string_view text : {section, ident, value}) {
      if (const auto lacking = FirstUnrepresentable(text)) {
        std::string character;
        AppendUtf8(character, *lacking);
        throw EIniFileException(
            Format(_(N_("Unable to write to %s: Windows-1252 has no character %s (%s)")), fileName_,
                   character, CodePointName(*lacking)));
      }
    }
  }
  if (!updated || SaveWholeFile(*native, *updated)) throw fail();
}

}  // namespace setup
