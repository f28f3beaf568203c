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

// Whether Windows can create and reach a file or folder of that name (one part of a
// route): no device name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, in any case,
// with or without an extension), no dot or blank at its end, none of < > : " | ? * and
// no control character. The installed program runs on Windows or under Wine, where a
// file of any other name would be lost to it.
bool WindowsCanHold(std::string_view part);

}  // namespace setup::engine
