// The settings writer's failures that both platforms name alike: what stopped the write,
// and what the user can do about it.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/Exception.h"

namespace setup {

// The file cannot be written, for no cause known.
EIniFileException WriteError(std::string_view fileName);
// A text to be written holds the control character (a byte of UTF-8 below 0x20, or 0x7F).
EIniFileException ControlCharacterError(std::string_view fileName, char character);
// The file exists and may not be written (its read-only attribute, or no right to it).
EIniFileException ReadOnlyFileError(std::string_view fileName);
// The file is not there yet and its folder takes no new file.
EIniFileException ReadOnlyFolderError(std::string_view fileName);
// An 8-bit file would need the character (UTF-8), which the settings code page lacks.
EIniFileException CodePageError(std::string_view fileName, std::string_view character);

}  // namespace setup
