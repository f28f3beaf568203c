// TIniFile: writes keys of a private profile ("settings") file the way Windows does,
// one key at a time, leaving every other line of the file exactly as it was.
#pragma once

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
  // creating the file, the section or the key as needed. Each call replaces the file
  // as a whole, atomically. The texts (UTF-8) are stored as Windows-1252. Raises
  // EIniFileException "Unable to write to %s" when the file cannot be written or a
  // text holds a character that Windows-1252 lacks; nothing is written then.
  void WriteString(std::string_view section, std::string_view ident, std::string_view value);

 private:
  const FileSystem& files_;
  std::string fileName_;
};

// The file's new contents with the key set; other lines stay byte for byte, the lines
// written end in CR LF.
std::string WithProfileString(std::string_view contents, std::string_view section,
                              std::string_view ident, std::string_view value);

}  // namespace setup
