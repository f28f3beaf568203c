#include "platform/gettext/ProgramCatalogues.h"

namespace setup {

// The Linux program's catalogues are installed beside it; it carries none.
std::optional<std::string_view> CatalogueInProgram(std::string_view) {
  return std::nullopt;
}

}  // namespace setup
