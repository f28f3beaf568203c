// Tells a downloaded file that is a web page: what a captive portal or a filtering proxy
// answers in place of the file, with status 200, and what is only noticed once the file
// is opened.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/FileSystem.h"

namespace setup {

// True when the text starts as an HTML page does (after a byte order mark and blanks).
bool StartsLikeWebPage(std::string_view text);

// For the message of a failed extraction or engine check of the file at path (a
// Windows path text): a line break and the translated hint when the file starts like a
// web page, else nothing.
std::string WebPageHint(const FileSystem& files, std::string_view path);

}  // namespace setup
