#include "engine/Reasons.h"

#include <zip.h>

#include "engine/EngineMessages.h"

namespace setup::engine {
namespace {

// Codes that later versions of the archive library added: an entry or an archive cut short.
constexpr int kDataLength = 33;
constexpr int kTruncatedArchive = 35;

// Whether the library's code carries the system's error number beside it.
bool CarriesSystemError(int zipError) {
  zip_error_t error;
  zip_error_init_with_code(&error, zipError);
  const bool system = zip_error_system_type(&error) == ZIP_ET_SYS;
  zip_error_fini(&error);
  return system;
}

}  // namespace

std::string ArchiveReason(int zipError, int systemError) {
  if (systemError != 0 && CarriesSystemError(zipError)) return text::SystemReason(systemError);
  switch (zipError) {
    case ZIP_ER_NOZIP:
      return text::kNotAnArchive;
    case ZIP_ER_INCONS:
    case ZIP_ER_CRC:
    case ZIP_ER_EOF:
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
    case kDataLength:
    case kTruncatedArchive:
      return text::kDamagedArchive;
    case ZIP_ER_NOENT:
      return text::kMissing;
    case ZIP_ER_MEMORY:
      return text::kNoMemory;
    case ZIP_ER_MULTIDISK:
      return text::kSplitArchive;
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
      return text::kPasswordRefused;
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ENCRNOTSUPP:
      return text::kMethodUnsupported;
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL:
      return text::kDeviceError;
    default:
      return text::Compose(text::kArchiveLibraryError, {std::to_string(zipError)});
  }
}

}  // namespace setup::engine
