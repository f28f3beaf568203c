// Why the archive library failed, said as one of the engine's reasons (EngineMessages.h),
// so that none of the library's own English words reach a message.
#pragma once

#include <string>

namespace setup::engine {

// From the archive library's error code and the system's or zlib's number beside it.
std::string ArchiveReason(int zipError, int systemError = 0);

}  // namespace setup::engine
