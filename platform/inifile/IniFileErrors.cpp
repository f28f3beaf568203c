/*
 * Builds the EIniFileException values that the settings writer raises, each a translated "Unable
 * to write to %s" message, some with a cause and a remedy, and names a character by its code
 * point. CodePointName decodes UTF-8 through UTF-16, joining a surrogate pair when needed.
 */
#include "platform/inifile/IniFileErrors.h"

#include <cstdio>

#include "platform/base/SysUtils.h"
#include "platform/base/TextCodec.h"
#include "platform/base/Translate.h"
#include "platform/inifile/IniFile.h"

namespace setup {

EIniFileException WriteError(std::string_view fileName) {
  return EIniFileException(Format(_(N_("Unable to write to %s")), fileName));
}

EIniFileException ControlCharacterError(std::string_view fileName, char character) {
  // The byte becomes a one-character text, so "\n" is named "U+000A".
  return EIniFileException(
      Format(_(N_("Unable to write to %s: the text holds the control character %s")), fileName,
             CodePointName(std::string(1, character))));
}

EIniFileException ReadOnlyFileError(std::string_view fileName) {
  return EIniFileException(
      Format(_(N_("Unable to write to %s: the file is read-only. Clear its read-only "
                  "attribute (or give your user the right to change it), then run Setup "
                  "again.")),
             fileName));
}

EIniFileException ReadOnlyFolderError(std::string_view fileName) {
  return EIniFileException(
      Format(_(N_("Unable to write to %s: the folder %s takes no new file. Give your user the "
                  "right to write in that folder, then run Setup again.")),
             fileName, ExtractFilePath(fileName)));
}

EIniFileException CodePageError(std::string_view fileName, std::string_view character) {
  return EIniFileException(Format(_(N_("Unable to write to %s: %s has no character %s (%s)")),
                                  fileName, SettingsCodePageName(), character,
                                  CodePointName(character)));
}

std::string CodePointName(std::string_view character) {
  const std::u16string units = Utf8ToUtf16(character);
  // An empty text is named "U+0000".
  char32_t point = units.empty() ? 0 : units[0];
  // A high surrogate followed by a low one makes one code point. For example, D83D DE00 gives
  // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  if (units.size() >= 2 && units[0] >= 0xD800 && units[0] < 0xDC00 && units[1] >= 0xDC00 &&
      units[1] < 0xE000)
    point = 0x10000 + ((static_cast<char32_t>(units[0]) - 0xD800) << 10) +
            (static_cast<char32_t>(units[1]) - 0xDC00);
  // Sixteen bytes hold "U+", at most six hex digits (0x10FFFF) and the NUL.
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(point));
  return name;
}

}  // namespace setup
