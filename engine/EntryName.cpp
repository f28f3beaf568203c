#include "engine/EntryName.h"

namespace setup::engine {

std::optional<EntryRoute> RouteOfEntry(std::string_view name) {
  EntryRoute route;
  if (name.empty()) return route;
  if (name.front() == '/' || name.front() == '\\') return std::nullopt;
  route.folder = name.back() == '/' || name.back() == '\\';
  std::string part;
  auto finish = [&]() -> bool {
    if (part == "..") return false;
    // A colon makes a drive letter or an alternate stream on Windows; no plain file has one.
    if (part.find(':') != std::string::npos) return false;
    if (!part.empty() && part != ".") route.parts.push_back(std::move(part));
    part.clear();
    return true;
  };
  for (char c : name) {
    if (c == '\0') return std::nullopt;
    if (c == '/' || c == '\\') {
      if (!finish()) return std::nullopt;
    } else {
      part += c;
    }
  }
  if (!finish()) return std::nullopt;
  return route;
}

}  // namespace setup::engine
