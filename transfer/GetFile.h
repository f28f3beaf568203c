// Fetching one file of the download server's folder into a local file.
#pragma once

#include <string_view>

#include "platform/base/FileSystem.h"
#include "platform/http/IdHTTP.h"

namespace setup {

// The user agent the server is shown on every download.
inline constexpr std::string_view kDownloadUserAgent =
    "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1)";

// Writes the body of baseUrl + serverName (joined as they stand) into the file at
// localPath, which is created or emptied first; nothing is sent when that fails.
// Returns only after an answer with status 200; every other outcome raises. A file
// that would eat into the space its drive keeps free is deleted.
void GetFile(TIdHTTP& http, const FileSystem& files, std::string_view baseUrl,
             std::string_view serverName, std::string_view localPath);

}  // namespace setup
