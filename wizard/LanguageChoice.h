// The language tables: which UI language a radio button of the language page selects,
// and which language code the settings file records for it.
#pragma once

#include <optional>
#include <string>

#include "platform/view/WizardView.h"

namespace setup {

// The translation platform as the wizard uses it.
class LanguagePlatform {
 public:
  virtual ~LanguagePlatform() = default;
  virtual void UseLanguage(const std::string& code) = 0;
  // Translates every text of the window and remembers each design text.
  virtual void TranslateWindow() = 0;
  // Sets every remembered text to its translation, when the language has changed since
  // the window was last translated.
  virtual void RetranslateWindow() = 0;
};

// The UI language code of the first selected language button, in the order Dutch,
// French, German, Italian, Spanish, English; none when no button is selected.
std::optional<std::string> ChosenUiLanguage(const IWizardView& view);

// The code recorded in the settings file: tested in the order Dutch, French, English,
// Italian, Spanish; anything else, German included, records "GEB".
std::string RecordedLanguageCode(const IWizardView& view);

}  // namespace setup
