#include <gtest/gtest.h>

#include "support/FakeWizardView.h"
#include "wizard/LanguageChoice.h"

namespace setup {
namespace {

TEST(LanguageChoice, TablesAndTheirTestOrders) {
  struct Row {
    std::vector<ControlId> selected;
    std::optional<std::string> ui;
    std::string recorded;
  };
  const Row rows[] = {
      {{control::kDutch}, "nl", "NLB"},
      {{control::kFrench}, "fr", "FRB"},
      {{control::kGerman}, "ge", "GEB"},
      {{control::kEnglish}, "uk", "UK"},
      {{control::kItalian}, "it", "IT"},
      {{control::kSpanish}, "es", "ES"},
      {{}, std::nullopt, "GEB"},
      // Not reachable through the window, but the orders decide: German is tested before
      // Italian for the UI, English before Italian for the record.
      {{control::kGerman, control::kItalian}, "ge", "IT"},
      {{control::kEnglish, control::kSpanish}, "es", "UK"},
  };
  for (const auto& row : rows) {
    test::FakeWizardView view;
    view.checked.clear();
    for (ControlId button : row.selected) view.checked[button] = true;
    EXPECT_EQ(ChosenUiLanguage(view), row.ui) << row.recorded;
    EXPECT_EQ(RecordedLanguageCode(view), row.recorded);
  }
}

}  // namespace
}  // namespace setup
