// Extracts one archive into the folder that holds it and deletes it after a clean
// extraction; a failed extraction raises "Unzip Error:" with the component's code, and
// says so when the archive is a web page.
#pragma once

#include <string_view>

#include "platform/base/FileSystem.h"
#include "platform/zip/ZipMaster.h"

namespace setup {

void Unzip(TZipMaster& zip, const FileSystem& files, std::string_view archivePath);

}  // namespace setup
