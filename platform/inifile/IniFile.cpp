#include "platform/inifile/IniFile.h"

#include <cctype>
#include <optional>
#include <vector>

#include "platform/base/Exception.h"
#include "platform/base/SysUtils.h"
#include "platform/base/Translate.h"
#include "platform/base/WholeFile.h"

namespace setup {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

struct Line {
  std::string_view text;  // without its line end
  std::string_view end;   // "\r\n", "\n" or "" for a last line without one
};

std::vector<Line> SplitLines(std::string_view contents) {
  std::vector<Line> lines;
  while (!contents.empty()) {
    const std::size_t lf = contents.find('\n');
    if (lf == std::string_view::npos) {
      lines.push_back({contents, {}});
      break;
    }
    const std::size_t textEnd = lf > 0 && contents[lf - 1] == '\r' ? lf - 1 : lf;
    lines.push_back({contents.substr(0, textEnd), contents.substr(textEnd, lf + 1 - textEnd)});
    contents.remove_prefix(lf + 1);
  }
  return lines;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The name of a section header line ("[name]", blanks around the name ignored).
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  const std::size_t close = line.rfind(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

// The key of a line inside a section: the text before "=" (or the whole line), blanks
// around it ignored.
std::string_view KeyName(std::string_view line) {
  return Trim(line.substr(0, line.find('=')));
}

}  // namespace

std::string WithProfileString(std::string_view contents, std::string_view section,
                              std::string_view ident, std::string_view value) {
  section = Trim(section);
  ident = Trim(ident);
  const std::vector<Line> lines = SplitLines(contents);
  const std::string keyLine = std::string(ident) + "=" + std::string(value) + std::string(kLineEnd);

  // Windows reads and writes only the first section of a name; later ones with the
  // same name are left alone.
  std::size_t header = lines.size();
  for (std::size_t i = 0; i < lines.size() && header == lines.size(); ++i)
    if (auto name = SectionName(lines[i].text); name && EqualNoCase(*name, section)) header = i;

  std::size_t replace = lines.size();
  std::size_t insertAfter = header;
  if (header < lines.size()) {
    for (std::size_t i = header + 1; i < lines.size() && !SectionName(lines[i].text); ++i) {
      if (Trim(lines[i].text).empty()) continue;
      insertAfter = i;
      if (replace == lines.size() && EqualNoCase(KeyName(lines[i].text), ident)) replace = i;
    }
  }

  std::string out;
  out.reserve(contents.size() + keyLine.size() + section.size() + 4);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i == replace) {
      out += keyLine;
      continue;
    }
    out += lines[i].text;
    out += lines[i].end;
    if (i == insertAfter && replace == lines.size()) {
      if (lines[i].end.empty()) out += kLineEnd;
      out += keyLine;
    }
  }
  if (header == lines.size()) {
    if (!lines.empty() && lines.back().end.empty()) out += kLineEnd;
    out.append("[").append(section).append("]").append(kLineEnd).append(keyLine);
  }
  return out;
}

TIniFile::TIniFile(const FileSystem& files, std::string fileName)
    : files_(files), fileName_(std::move(fileName)) {}

void TIniFile::WriteString(std::string_view section, std::string_view ident,
                           std::string_view value) {
  const auto fail = [&] {
    return EIniFileException(Format(_(N_("Unable to write to %s")), fileName_));
  };
  const auto native = files_.ToNative(fileName_);
  if (!native) throw fail();

  std::string contents;
  std::error_code error;
  if (std::filesystem::exists(*native, error)) {
    auto bytes = ReadWholeFile(*native);
    if (!bytes) throw fail();
    contents = std::move(*bytes);
  }
  if (ReplaceFileAtomically(*native, WithProfileString(contents, section, ident, value)))
    throw fail();
}

}  // namespace setup
