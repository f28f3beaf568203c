// The language tables: which UI language a radio button of the language page selects,
// and which language code the settings file records for it.
#pragma once

#include <optional>
#include <string>

#include "platform/view/WizardView.h"

namespace setup {

// The UI language code of the first selected language button, in the order Dutch,
// French, German, Italian, Spanish, English; none when no button is selected.
std::optional<std::string> ChosenUiLanguage(const IWizardView& view);

// The code recorded in the settings file: tested in the order Dutch, French, English,
// Italian, Spanish; anything else, German included, records "GEB".
std::string RecordedLanguageCode(const IWizardView& view);

}  // namespace setup
