// The translation function through which every user-facing text passes at the moment
// of use. The translation platform installs its lookup at start-up; until then, and
// in tests that install none, every text is its own translation.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// Marks a text for the catalogue extractor without translating it where it stands.
#define N_(text) text

namespace setup {

using TranslationFunction = std::function<std::string(std::string_view)>;

// Installs the lookup used by _(); an empty function restores the identity.
void SetTranslationFunction(TranslationFunction lookup);

// The translation of text in the current language, or text itself.
std::string _(std::string_view text);

}  // namespace setup
