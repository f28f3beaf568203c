// The freedesktop Desktop Entry of a launcher that starts a Windows program with wine
// in its prefix, the way Wine itself puts a Windows program on a Linux desktop.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

struct LocalizedText {
  std::string language;  // "" for the text every other language shows
  std::string text;
};

struct WineLauncher {
  std::string name;                     // shown under the icon
  std::filesystem::path prefix;         // the Wine prefix, absolute
  std::string program;                  // Windows path text of the program
  std::filesystem::path workingFolder;  // native folder the program starts in
  std::string icon = {};                // a theme icon's name; none when empty
  std::vector<LocalizedText> comment = {};
  std::string categories = {};  // as the file holds them, each ending in ";"
};

// The entry's text: Type=Application, Name, an Exec line
// `env WINEPREFIX="<prefix>" wine "<program>"` and Path, then Icon, Comment and
// Categories when given. No value when a text cannot be held by a desktop file (not
// UTF-8, or holding a control character).
std::optional<std::string> DesktopEntryText(const WineLauncher& launcher);

// One Exec argument in double quotes, with the characters that are special there
// escaped and literal percent signs doubled; the file's own escaping comes on top.
std::string QuotedExecArgument(std::string_view argument);

// A string value as the file holds it: every backslash doubled.
std::string EscapedString(std::string_view value);

}  // namespace setup
