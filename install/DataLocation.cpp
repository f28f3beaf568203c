#include "install/DataLocation.h"

#include <vector>

#include "platform/base/NoCase.h"
#include "platform/base/TextCodec.h"
#include "platform/inifile/IniFile.h"

namespace setup {
namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool IsRefusedInName(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte < 0x20) return true;
  switch (c) {
    case '<':
    case '>':
    case ':':
    case '"':
    case '|':
    case '?':
    case '*':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<std::string> NormalisedDataLocation(const FileSystem& files, std::string_view typed) {
  while (!typed.empty() && typed.front() == ' ') typed.remove_prefix(1);
  while (!typed.empty() && typed.back() == ' ') typed.remove_suffix(1);

  std::string prefix;
  if (typed.size() >= 2 && typed[1] == ':' && IsAsciiLetter(typed[0])) {
    // "C:DATA" is relative to the drive's current folder, which Setup does not know.
    if (typed.size() == 2 || !IsSeparator(typed[2])) return std::nullopt;
    prefix = std::string{AsciiUpper(typed[0]), ':', '\\'};
    if (!files.DirectoryExists(prefix)) return std::nullopt;
    typed.remove_prefix(3);
  } else if (typed.empty()) {
    return std::string("\\");
  } else if (IsSeparator(typed[0])) {
    if (typed.size() >= 2 && IsSeparator(typed[1])) return std::nullopt;  // a network path
    prefix = "\\";
    typed.remove_prefix(1);
  } else {
    return std::nullopt;  // relative to a current folder the installed program does not share
  }

  std::vector<std::string> parts;
  std::string part;
  const auto endPart = [&]() -> bool {
    if (part.empty() || part == ".") {
      part.clear();
      return true;
    }
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      part.clear();
      return true;
    }
    // Windows drops a final dot or blank from a name, so the folder would not be the
    // one the settings file names.
    if (part.back() == '.' || part.back() == ' ') return false;
    parts.push_back(std::move(part));
    part.clear();
    return true;
  };
  for (const char c : typed) {
    if (IsSeparator(c)) {
      if (!endPart()) return std::nullopt;
      continue;
    }
    if (IsRefusedInName(c)) return std::nullopt;
    part += c;
  }
  if (!endPart()) return std::nullopt;

  std::string folder = prefix;
  for (const auto& name : parts) folder += name + "\\";
  return folder;
}

CheckedLocation CheckDataLocation(const FileSystem& files, std::string_view typed) {
  CheckedLocation checked;
  std::string_view trimmed = typed;
  while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
  if (trimmed.size() >= 2 && IsSeparator(trimmed[0]) && IsSeparator(trimmed[1])) {
    checked.refusal = LocationRefusal::NetworkPath;
    return checked;
  }
  auto folder = NormalisedDataLocation(files, typed);
  if (!folder) {
    checked.refusal = LocationRefusal::NoFolder;
    return checked;
  }
  if (auto lacking = FirstCharacterOutsideCodePage(*folder)) {
    checked.refusal = LocationRefusal::OutsideCodePage;
    checked.character = std::move(*lacking);
    return checked;
  }
  // A folder on the current drive gets its letter and colon when the program opens it.
  const std::size_t drive = folder->starts_with('\\') ? 2 : 0;
  const std::size_t length = Utf8ToUtf16(*folder).size() - 1 + drive;
  if (length > kMaxDataLocationLength) {
    checked.refusal = LocationRefusal::TooLong;
    checked.length = length;
    return checked;
  }
  checked.folder = std::move(*folder);
  return checked;
}

}  // namespace setup
