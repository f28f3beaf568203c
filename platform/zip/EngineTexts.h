// The extraction engine's messages in the user's language. The engine reports in its own
// English words, composed from a few fixed forms and their arguments (entry names, the
// archive's label, the system's and the archive library's own failure texts); the host
// recognises the form, translates it and puts the arguments back unchanged.
#pragma once

#include <string>
#include <string_view>

namespace setup {

// The message in the current language; a text of no known form stays as it came.
std::string TranslateEngineText(std::string_view text);

}  // namespace setup
