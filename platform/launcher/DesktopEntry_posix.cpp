#include "platform/launcher/DesktopEntry_posix.h"

#include "platform/base/TextCodec.h"

namespace setup {
namespace {

// Values are UTF-8 on one line; rather than escape a line break into a path that
// holds one, no launcher is written for it.
bool Storable(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return IsUtf8(text);
}

}  // namespace

std::string QuotedExecArgument(std::string_view argument) {
  std::string out = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';  // "%" starts a field code
    out += c;
  }
  out += '"';
  return out;
}

std::string EscapedString(std::string_view value) {
  std::string out;
  for (char c : value) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::optional<std::string> DesktopEntryText(const WineLauncher& launcher) {
  const std::string prefix = launcher.prefix.string();
  const std::string folder = launcher.workingFolder.string();
  for (std::string_view text :
       {std::string_view(launcher.name), std::string_view(prefix),
        std::string_view(launcher.program), std::string_view(folder),
        std::string_view(launcher.icon), std::string_view(launcher.categories)})
    if (!Storable(text)) return std::nullopt;
  for (const auto& [language, text] : launcher.comment)
    if (!Storable(language) || !Storable(text)) return std::nullopt;

  // Quoting comes first, then the file's escaping doubles every backslash again, so a
  // backslash of the program path is four in the file.
  const std::string exec = "env WINEPREFIX=" + QuotedExecArgument(prefix) + " wine " +
                           QuotedExecArgument(launcher.program);
  std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=" +
      EscapedString(launcher.name) + "\nExec=" + EscapedString(exec) +
      "\nPath=" + EscapedString(folder) + "\n";
  if (!launcher.icon.empty()) text += "Icon=" + EscapedString(launcher.icon) + "\n";
  for (const auto& [language, comment] : launcher.comment)
    text += "Comment" + (language.empty() ? "" : "[" + language + "]") + "=" +
            EscapedString(comment) + "\n";
  if (!launcher.categories.empty()) text += "Categories=" + launcher.categories + "\n";
  return text;
}

}  // namespace setup
