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

}  // namespace setup
