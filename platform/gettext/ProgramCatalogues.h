// The translation catalogues that travel inside the program, so that Setup.exe alone is
// the whole program: each is a resource of type CATALOGUE named after its language code
// in capitals ("FR"), holding the MO file as the build compiled it. On Linux the
// catalogues are installed beside the program, which carries none.
#pragma once

#include <optional>
#include <string_view>

namespace setup {

// The bytes of the program's own catalogue for the code, or nothing when it has none.
std::optional<std::string_view> CatalogueInProgram(std::string_view code);

}  // namespace setup
