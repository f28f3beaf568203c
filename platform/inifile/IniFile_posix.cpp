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
#include "platform/inifile/IniFileErrors.h"

namespace setup {
namespace {

constexpr std::uintmax_t kMaxSettingsFileSize = 16u << 20;

// The file's lines are edited as code units of its own encoding, so that every other
// line goes back byte for byte whatever it holds.
template <typename Char>
using Text = std::basic_string_view<Char>;

template <typename Char>
struct Line {
  Text<Char> text;  // without its line end
  Text<Char> end;   // "\r\n", "\n", "\r" or "" for a last line without one
};

// Windows' reader ends a line at CR LF, LF or a lone CR; splitting anywhere else would
// make the writer see other keys than the program that reads the file.
template <typename Char>
std::vector<Line<Char>> SplitLines(Text<Char> contents) {
  std::vector<Line<Char>> lines;
  while (!contents.empty()) {
    std::size_t textEnd = 0;
    while (textEnd < contents.size() && contents[textEnd] != Char('\n') &&
           contents[textEnd] != Char('\r'))
      ++textEnd;
    if (textEnd == contents.size()) {
      lines.push_back({contents, {}});
      break;
    }
    std::size_t endSize = 1;
    if (contents[textEnd] == Char('\r') && textEnd + 1 < contents.size() &&
        contents[textEnd + 1] == Char('\n'))
      endSize = 2;
    lines.push_back({contents.substr(0, textEnd), contents.substr(textEnd, endSize)});
    contents.remove_prefix(textEnd + endSize);
  }
  return lines;
}

// The characters Windows' reader trims around section names, keys and values.
template <typename Char>
bool IsBlank(Char c) {
  return c == Char(' ') || c == Char('\t') || c == Char('\r') || c == Char('\n') ||
         c == Char('\f') || c == Char('\v');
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

// The value Windows' reader gives for the key: the first section of the name, its first
// key of the name, the value trimmed and a pair of quotes around it taken off.
template <typename Char>
std::optional<Text<Char>> ProfileValue(Text<Char> contents, Text<Char> section, Text<Char> ident) {
  section = Trim(section);
  ident = Trim(ident);
  bool inSection = false, seenSection = false;
  for (const Line<Char>& line : SplitLines(contents)) {
    if (auto name = SectionName(line.text)) {
      if (seenSection) return std::nullopt;
      inSection = EqualsNoCase(*name, section);
      seenSection = inSection;
      continue;
    }
    if (!inSection || Trim(line.text).empty() || !EqualsNoCase(KeyName(line.text), ident)) continue;
    const std::size_t equals = line.text.find(Char('='));
    Text<Char> value =
        equals == Text<Char>::npos ? Text<Char>{} : Trim(line.text.substr(equals + 1));
    if (value.size() >= 2 && (value.front() == Char('"') || value.front() == Char('\'')) &&
        value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return std::nullopt;
}

// Whether a reader that follows Windows' rules finds the value just written: a file
// whose other lines hide or shadow the key must not be reported as written.
template <typename Char>
std::optional<std::basic_string<Char>> Verified(std::basic_string<Char> contents,
                                                Text<Char> section, Text<Char> ident,
                                                Text<Char> value) {
  const auto read = ProfileValue<Char>(contents, section, ident);
  if (!read || *read != value) return std::nullopt;
  return contents;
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
  if (file.starts_with(kUtf8Mark)) {
    auto text =
        Verified<char>(WithProfileString(file.substr(kUtf8Mark.size()), section, ident, value),
                       section, ident, value);
    if (!text) return std::nullopt;
    return std::string(kUtf8Mark) + *text;
  }

  // A UTF-16 file with its mark stays UTF-16 in its own byte order, as Windows keeps it.
  const bool littleEndian = file.starts_with(kUtf16LeMark);
  if (littleEndian || file.starts_with(kUtf16BeMark)) {
    if (file.size() % 2 != 0) return std::nullopt;  // half a character: not a text we know
    const std::u16string units = FromUtf16(file.substr(2), !littleEndian);
    const std::u16string s = Utf8ToUtf16(section), k = Utf8ToUtf16(ident), v = Utf8ToUtf16(value);
    const auto text = Verified<char16_t>(WithProfileText<char16_t>(units, s, k, v), s, k, v);
    if (!text) return std::nullopt;
    std::string out(file.substr(0, 2));
    AppendUtf16(out, *text, !littleEndian);
    return out;
  }

  // Everything else is 8-bit Windows text: a character outside the code page would reach
  // the file's readers as a different one, so such a text is not written at all.
  const auto ansiSection = Utf8ToCp1252(section);
  const auto ansiIdent = Utf8ToCp1252(ident);
  const auto ansiValue = Utf8ToCp1252(value);
  if (!ansiSection || !ansiIdent || !ansiValue) return std::nullopt;
  return Verified<char>(WithProfileString(file, *ansiSection, *ansiIdent, *ansiValue), *ansiSection,
                        *ansiIdent, *ansiValue);
}

std::string SettingsCodePageName() {
  return "Windows-1252";
}

std::optional<std::string> FirstCharacterOutsideCodePage(std::string_view text) {
  const auto lacking = FirstUnrepresentable(text);
  if (!lacking) return std::nullopt;
  std::string character;
  AppendUtf8(character, *lacking);
  return character;
}

std::optional<std::string> TIniFile::ReadString(std::string_view section,
                                                std::string_view ident) const {
  const auto native = files_.ToNative(fileName_);
  if (!native) return std::nullopt;
  const auto file = ReadWholeFile(*native, kMaxSettingsFileSize);
  if (!file) return std::nullopt;
  const std::string_view bytes = *file;
  if (bytes.starts_with(kUtf8Mark)) {
    const auto value = ProfileValue<char>(bytes.substr(kUtf8Mark.size()), section, ident);
    return value ? std::optional<std::string>(*value) : std::nullopt;
  }
  const bool littleEndian = bytes.starts_with(kUtf16LeMark);
  if (littleEndian || bytes.starts_with(kUtf16BeMark)) {
    const std::u16string units = FromUtf16(bytes.substr(2), !littleEndian);
    const std::u16string s = Utf8ToUtf16(section), k = Utf8ToUtf16(ident);
    const auto value = ProfileValue<char16_t>(units, s, k);
    return value ? std::optional<std::string>(Utf16ToUtf8(*value)) : std::nullopt;
  }
  const auto ansiSection = Utf8ToCp1252(section);
  const auto ansiIdent = Utf8ToCp1252(ident);
  if (!ansiSection || !ansiIdent) return std::nullopt;
  const auto value = ProfileValue<char>(bytes, *ansiSection, *ansiIdent);
  return value ? std::optional<std::string>(Cp1252ToUtf8(*value)) : std::nullopt;
}

void TIniFile::WriteKey(const std::filesystem::path& native, std::string_view section,
                        std::string_view ident, std::string_view value) {
  const auto fail = [&] { return WriteError(fileName_); };
  std::string contents;
  std::error_code error;
  if (std::filesystem::exists(native, error)) {
    // A settings file is a few lines; a giant one (sparse, or grown by mistake) would
    // only exhaust memory.
    const std::uintmax_t size = std::filesystem::file_size(native, error);
    if (!error && size > kMaxSettingsFileSize)
      throw EIniFileException(
          Format(_(N_("Unable to write to %s: the file is larger than 16 MiB")), fileName_));
    auto bytes = ReadWholeFile(native, kMaxSettingsFileSize);  // refuses a FIFO unopened
    if (!bytes) throw fail();
    contents = std::move(*bytes);
  }
  const auto updated = WithProfileStringInFile(contents, section, ident, value);
  if (!updated && !HasMark(contents)) {
    for (const std::string_view text : {section, ident, value}) {
      if (const auto lacking = FirstCharacterOutsideCodePage(text))
        throw CodePageError(fileName_, *lacking);
    }
  }
  if (!updated && !HasMark(contents) && !FirstUnrepresentable(section) &&
      !FirstUnrepresentable(ident) && !FirstUnrepresentable(value))
    throw EIniFileException(
        Format(_(N_("Unable to write to %s: Windows would read the key %s otherwise than it is "
                    "written")),
               fileName_, std::string(ident)));
  if (!updated) throw fail();
  if (const std::error_code saved = SaveWholeFile(native, *updated)) {
    // Named where the cause is not the file: a read-only mount is no read-only file.
    if (saved == std::errc::read_only_file_system)
      throw EIniFileException(
          Format(_(N_("Unable to write to %s: the file system is read-only")), fileName_));
    if (saved == std::errc::file_too_large || saved == std::errc::no_space_on_device)
      throw EIniFileException(
          Format(_(N_("Unable to write to %s: the drive or the file system has no room for it")),
                 fileName_));
    // An existing file is refused when it is read-only; a new one when its folder takes
    // no new file. Either way the user can mend it, once told which.
    if (saved == std::errc::permission_denied || saved == std::errc::operation_not_permitted)
      throw std::filesystem::exists(native, error) ? ReadOnlyFileError(fileName_)
                                                   : ReadOnlyFolderError(fileName_);
    throw fail();
  }
}

}  // namespace setup
