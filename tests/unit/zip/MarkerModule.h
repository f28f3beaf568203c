// A module made at test time that passes for an extraction engine (it exports the
// engine's entry points and version) and appends a line to a marker file the moment it is
// loaded: where the marker stays absent, the module never ran.
#pragma once

#include <filesystem>

namespace setup::test {

// Compiles the module to output; its loading marks marker.
void BuildMarkerModule(const std::filesystem::path& output, const std::filesystem::path& marker);

}  // namespace setup::test
