#include <gtest/gtest.h>

#include "support/FakeWizardView.h"
#include "wizard/LanguageChoice.h"

namespace setup {
namespace {

TEST(LanguageChoice, TablesAndTheirTestOrders) {
  struct Row {
    std::vector<const char*> selected;
    std::optional<std::string> ui;
    std::string recorded;
  };
  const Row rows[] = {
      {{"rbNEDERLANDS"}, "nl", "NLB"},
      {{"rbFRANS"}, "fr", "FRB"},
      {{"rbDUITS"}, "ge", "GEB"},
      {{"rbENGELS"}, "uk", "UK"},
      {{"rbITALIAANS"}, "it", "IT"},
      {{"rbSPAANS"}, "es", "ES"},
      {{}, std::nullopt, "GEB"},
      // Not reachable through the window, but the orders decide: German is tested before
      // Italian for the UI, English before Italian for the record.
      {{"rbDUITS", "rbITALIAANS"}, "ge", "IT"},
      {{"rbENGELS", "rbSPAANS"}, "es", "UK"},
  };
  for (const auto& row : rows) {
    test::FakeWizardView view;
    view.checked.clear();
    for (const char* name : row.selected) view.checked[name] = true;
    EXPECT_EQ(ChosenUiLanguage(view), row.ui) << row.recorded;
    EXPECT_EQ(RecordedLanguageCode(view), row.recorded);
  }
}

}  // namespace
}  // namespace setup
