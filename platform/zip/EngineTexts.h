// The extraction engine's messages in the user's language. The engine reports in its own
// English words, composed from the forms of engine/EngineMessages.h and their arguments
// (entry names, the archive's label, numbers, the engine's reasons); the host recognises
// the form, translates it and its reason, and puts names and numbers back unchanged.
#pragma once

#include <string>
#include <string_view>

namespace setup {

// The message in the current language; a text of no known form stays as it came.
std::string TranslateEngineText(std::string_view text);

// Why the engine file could not be loaded, in the current language, in the engine's own
// words where it has them: from the C library's error number, from a system's code of no
// known kind (by its number), or the loader's own reasons.
std::string LoadReasonText(int error);
std::string SystemCodeText(unsigned long code);
std::string NotALibraryText();
std::string MissingLibraryText();

}  // namespace setup
