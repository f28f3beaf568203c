// The data location the user typed, as Windows would hold it: trimmed, normalised and
// checked before anything is written there.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/FileSystem.h"

namespace setup {

// The folder text of a typed data location, ending in "\": blanks around the text are
// dropped as Windows drops them, "/" becomes "\", doubled separators and "." parts go,
// ".." takes away the part before it. No value for a text that names no folder Windows
// could create: a relative path, a network path, a drive that is not there, a part
// that ends in a dot or a blank, or a character that Windows refuses in a name
// (< > : " | ? * and control characters). An empty text or one that starts with "\"
// lies on the current drive and stays in that form.
std::optional<std::string> NormalisedDataLocation(const FileSystem& files, std::string_view typed);

// Why a typed data location is not taken.
enum class LocationRefusal {
  None,
  NoFolder,         // no folder Windows could create (NormalisedDataLocation)
  NetworkPath,      // "\\server\share": the installation knows drives only
  OutsideCodePage,  // a character the settings file's code page lacks
  TooLong,          // a file of the data set would lie past what Windows' ANSI calls hold
};

struct CheckedLocation {
  std::string folder;  // the normalised location, ending in "\", when taken
  LocationRefusal refusal = LocationRefusal::None;
  std::string character;   // OutsideCodePage: the first such character (UTF-8)
  std::size_t length = 0;  // TooLong: the location's length, as kMaxDataLocationLength counts
};

// The longest location, in UTF-16 characters with its drive and without its final "\",
// that keeps the deepest file the data step names ("\DATA\WINKEL.DAT" after it) within
// the 259 characters that a program reading paths with Windows' ANSI calls can hold
// (MAX_PATH less its NUL).
inline constexpr std::size_t kMaxDataLocationLength = 259 - 16;

// The typed location checked as the installed program will use it: a folder Windows can
// create, on a drive, in characters the settings file can record, and short enough. The
// refusal comes before anything is written.
CheckedLocation CheckDataLocation(const FileSystem& files, std::string_view typed);

}  // namespace setup
