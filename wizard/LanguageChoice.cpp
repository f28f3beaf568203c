#include "wizard/LanguageChoice.h"

#include <string_view>
#include <utility>

namespace setup {

std::optional<std::string> ChosenUiLanguage(const IWizardView& view) {
  static constexpr std::pair<std::string_view, std::string_view> kUiCodes[] = {
      {"rbNEDERLANDS", "nl"}, {"rbFRANS", "fr"},  {"rbDUITS", "ge"},
      {"rbITALIAANS", "it"},  {"rbSPAANS", "es"}, {"rbENGELS", "uk"},
  };
  for (const auto& [button, code] : kUiCodes)
    if (view.Checked(button)) return std::string(code);
  return std::nullopt;
}

std::string RecordedLanguageCode(const IWizardView& view) {
  static constexpr std::pair<std::string_view, std::string_view> kRecordedCodes[] = {
      {"rbNEDERLANDS", "NLB"}, {"rbFRANS", "FRB"}, {"rbENGELS", "UK"},
      {"rbITALIAANS", "IT"},   {"rbSPAANS", "ES"},
  };
  for (const auto& [button, code] : kRecordedCodes)
    if (view.Checked(button)) return std::string(code);
  return "GEB";
}

}  // namespace setup
