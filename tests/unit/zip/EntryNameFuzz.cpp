// Whatever name an archive holds, an accepted route stays below the extraction folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/EntryName.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  const auto route = setup::engine::RouteOfEntry(name);
  if (!route) return 0;
  for (const auto& part : route->parts) {
    if (part.empty() || part == "." || part == "..") std::abort();
    if (part.find_first_of("/\\:") != std::string_view::npos) std::abort();
    if (part.find('\0') != std::string_view::npos) std::abort();
  }
  return 0;
}
