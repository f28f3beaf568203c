#include "app/WindowLanguage.h"
#include "platform/win32/Win32MessageBoxes.h"

namespace setup {

// The window draws its boxes itself, their buttons translated as every other text.
std::unique_ptr<ToolkitTexts> TranslateToolkitTexts(Gettext&) {
  return nullptr;
}

void ShowTranslationWarning(const std::string& text) {
  ShowWarningMessage("Setup", text);
}

}  // namespace setup
