// Turns an entry name stored in an archive into the relative route it may take below the
// extraction folder, refusing every name that would lead anywhere else.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace setup::engine {

struct EntryRoute {
  std::vector<std::string> parts;  // folder names, then the file name; empty: nothing to make
  bool folder = false;             // the entry is a folder of its own
};

// Both "/" and "\" separate parts, as on Windows, where the archives are made to be used.
// No value when the name is absolute, names a drive or stream (":"), or climbs with "..".
std::optional<EntryRoute> RouteOfEntry(std::string_view name);

}  // namespace setup::engine
