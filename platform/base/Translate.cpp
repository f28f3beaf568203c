#include "platform/base/Translate.h"

#include <utility>

namespace setup {
namespace {

// Translation is process-wide by nature: the platform's own texts (file and socket
// errors) are looked up where they are produced, far from any window.
TranslationFunction& Lookup() {
  static TranslationFunction lookup;
  return lookup;
}

}  // namespace

void SetTranslationFunction(TranslationFunction lookup) {
  Lookup() = std::move(lookup);
}

std::string _(std::string_view text) {
  const auto& lookup = Lookup();
  return lookup ? lookup(text) : std::string(text);
}

}  // namespace setup
