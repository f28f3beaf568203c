#include "platform/inifile/IniFile.h"

#include "platform/inifile/IniFileErrors.h"

namespace setup {

TIniFile::TIniFile(const FileSystem& files, std::string fileName)
    : files_(files), fileName_(std::move(fileName)) {}

void TIniFile::WriteString(std::string_view section, std::string_view ident,
                           std::string_view value) {
  // A line break in a text would become lines of their own in the file, a NUL would end
  // it for Windows' readers: no control character is written. In UTF-8 each is a byte
  // of its own.
  for (const std::string_view text : {section, ident, value}) {
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F) throw ControlCharacterError(fileName_, c);
    }
  }
  const auto native = files_.ToNative(fileName_);
  if (!native) throw WriteError(fileName_);
  WriteKey(*native, section, ident, value);
}

}  // namespace setup
