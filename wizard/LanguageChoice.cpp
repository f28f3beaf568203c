/*
 * Maps the checked radio button of the language page to a code by scanning a fixed table in order.
 * The first checked button wins, so the table order decides the result when several buttons are
 * checked.
 */
#include "wizard/LanguageChoice.h"

#include <string_view>
#include <utility>

#include "wizard/FormDesign.h"

namespace setup {

std::optional<std::string> ChosenUiLanguage(const IWizardView& view) {
  static constexpr std::pair<ControlId, std::string_view> kUiCodes[] = {
      {control::kDutch, "nl"},   {control::kFrench, "fr"},  {control::kGerman, "ge"},
      {control::kItalian, "it"}, {control::kSpanish, "es"}, {control::kEnglish, "uk"},
  };
  for (const auto& [button, code] : kUiCodes)
    if (view.Checked(button)) return std::string(code);
  return std::nullopt;
}

std::string RecordedLanguageCode(const IWizardView& view) {
  static constexpr std::pair<ControlId, std::string_view> kRecordedCodes[] = {
      {control::kDutch, "NLB"},  {control::kFrench, "FRB"}, {control::kEnglish, "UK"},
      {control::kItalian, "IT"}, {control::kSpanish, "ES"},
  };
  for (const auto& [button, code] : kRecordedCodes)
    if (view.Checked(button)) return std::string(code);
  // German has no row in this table, so it falls to this default, as does a page with no button
  // checked.
  return "GEB";
}

}  // namespace setup
