#include "engine/EntryName.h"

#include <array>

namespace setup::engine {
namespace {

char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Windows takes a name for a device when the part before its first dot, blanks at its
// end dropped, is one of these; the digits include the superscripts one to three.
bool IsDeviceName(std::string_view part) {
  std::string_view stem = part.substr(0, part.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  std::string upper;
  for (char c : stem) upper += AsciiUpper(c);
  for (const char* device : {"CON", "PRN", "AUX", "NUL"})
    if (upper == device) return true;
  if (upper.size() < 4 || (upper.compare(0, 3, "COM") != 0 && upper.compare(0, 3, "LPT") != 0))
    return false;
  const std::string_view digit = std::string_view(upper).substr(3);
  static constexpr std::array<std::string_view, 3> kSuperscripts{"\xC2\xB9", "\xC2\xB2",
                                                                 "\xC2\xB3"};
  if (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') return true;
  for (const std::string_view superscript : kSuperscripts)
    if (digit == superscript) return true;
  return false;
}

}  // namespace

bool WindowsCanHold(std::string_view part) {
  if (part.empty()) return true;
  if (part.back() == '.' || part.back() == ' ') return false;
  for (const char c : part) {
    if (static_cast<unsigned char>(c) < 0x20) return false;
    if (std::string_view("<>:\"|?*").find(c) != std::string_view::npos) return false;
  }
  return !IsDeviceName(part);
}

std::optional<EntryRoute> RouteOfEntry(std::string_view name) {
  EntryRoute route;
  if (name.empty()) return route;
  if (name.front() == '/' || name.front() == '\\') return std::nullopt;
  route.folder = name.back() == '/' || name.back() == '\\';
  std::string part;
  auto finish = [&]() -> bool {
    if (part == "..") return false;
    // A colon makes a drive letter or an alternate stream on Windows; no plain file has one.
    if (part.find(':') != std::string::npos) return false;
    if (!part.empty() && part != ".") route.parts.push_back(std::move(part));
    part.clear();
    return true;
  };
  for (char c : name) {
    if (c == '\0') return std::nullopt;
    if (c == '/' || c == '\\') {
      if (!finish()) return std::nullopt;
    } else {
      part += c;
    }
  }
  if (!finish()) return std::nullopt;
  return route;
}

}  // namespace setup::engine
