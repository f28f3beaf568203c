// Where each entry's data lies in the archive file, read from the archive's own directory
// and held against what the archive library read of it, so that entries sharing their
// data (the way small archives claim gigabytes) are found before anything is written.
#pragma once

#include <zip.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "engine/Descriptor.h"

namespace setup::engine {

struct EntryPlace {
  std::uint64_t header = 0;  // offset of the entry's local header
  std::uint64_t data = 0;    // offset of its (possibly encrypted) data
  std::uint64_t compressedSize = 0;
  std::uint16_t flags = 0;  // general purpose bits
  std::uint16_t dosTime = 0;
};

// Why the places cannot be trusted: a text for the user and the archive library's code.
struct PlacesRefused {
  std::string text;
  int zipError;
};

// The places of every entry of archive (opened by the library from fd), in its order.
std::variant<std::vector<EntryPlace>, PlacesRefused> ReadEntryPlaces(NativeFile fd, zip_t* archive);

}  // namespace setup::engine
