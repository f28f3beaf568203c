// The engine's two operations on one archive: listing its entries and extracting all of
// them below a folder, reporting progress and every error through a Reporter.
#pragma once

#include <cstdint>

#include "engine/DelZipEngine.h"
#include "engine/Reporter.h"

namespace setup::engine {

std::int32_t ListArchive(const char* archivePath, const char* archiveLabel, Reporter& reporter);
std::int32_t ExtractArchive(const dz_extract_request& request, Reporter& reporter);

}  // namespace setup::engine
