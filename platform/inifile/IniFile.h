// TIniFile: writes keys of a private profile ("settings") file the way Windows does (on
// Windows through the system's own API; the file functions below are the Linux writer's),
// one key at a time, leaving every other line of the file exactly as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/FileSystem.h"

namespace setup {

class TIniFile {
 public:
  // Only remembers the file; nothing on disk is touched until a key is written.
  TIniFile(const FileSystem& files, std::string fileName);

  const std::string& FileName() const { return fileName_; }

  // Sets the key in the first section of that name (names compare without case),
  // creating the file, the section or the key as needed. Each call saves the file as a
  // whole (SaveWholeFile: a read-only file is refused, a symlink written through, and
  // anything but a regular file refused unread). The texts (UTF-8) are stored in the
  // settings code page (SettingsCodePageName). Raises EIniFileException when the file
  // cannot be written ("Unable to write to %s", with the cause where it is known: a
  // read-only file, a folder that takes no new file), a text holds a control character,
  // or an 8-bit file would need a character that the code page lacks (each with its own
  // message naming the character); nothing is written then.
  void WriteString(std::string_view section, std::string_view ident, std::string_view value);

  // The value Windows' reader gives for the key, as UTF-8; no value when the file, the
  // section or the key is not there, or the file cannot be read.
  std::optional<std::string> ReadString(std::string_view section, std::string_view ident) const;

 private:
  // Each platform's writer of one key, the file's native path found and the texts
  // checked for control characters.
  void WriteKey(const std::filesystem::path& native, std::string_view section,
                std::string_view ident, std::string_view value);

  const FileSystem& files_;
  std::string fileName_;
};

// The code page of the 8-bit settings files that this system's programs read: on Windows
// the system's ANSI code page, on Linux Windows-1252, which the writer uses.
std::string SettingsCodePageName();

// The first character of a UTF-8 text that the settings code page lacks, as UTF-8; no
// value when it holds every one of them.
std::optional<std::string> FirstCharacterOutsideCodePage(std::string_view text);

// "U+0414" for the first character of a UTF-8 text.
std::string CodePointName(std::string_view character);

// The file's new contents with the key set; other lines stay byte for byte, the lines
// written end in CR LF. Texts and contents are in the same 8-bit encoding.
std::string WithProfileString(std::string_view contents, std::string_view section,
                              std::string_view ident, std::string_view value);

// The same for a whole file's bytes and UTF-8 texts, in the file's own encoding: UTF-16
// (either byte order) or UTF-8 after their byte-order marks, which stay; Windows-1252
// without a mark. No value when the file's encoding cannot hold a text, or a UTF-16
// file ends in half a character.
std::optional<std::string> WithProfileStringInFile(std::string_view file, std::string_view section,
                                                   std::string_view ident, std::string_view value);

}  // namespace setup
