#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/view/DriveList.h"
#include "platform/view/WholeNumber.h"
#include "platform/view/WizardView.h"
#include "wizard/FormDesign.h"

namespace setup {
namespace {

TEST(ViewRules, ShowPageChangesOnlyToAnotherExistingPage) {
  EXPECT_TRUE(IsPageChange(0, 9, 1));
  EXPECT_TRUE(IsPageChange(4, 9, 8));
  EXPECT_FALSE(IsPageChange(3, 9, 3));
  EXPECT_FALSE(IsPageChange(8, 9, 9));
  EXPECT_FALSE(IsPageChange(0, 9, -1));
}

TEST(ViewRules, WholeNumberField) {
  const std::pair<const char*, int> reads[] = {
      {"", 0},
      {"8080", 8080},
      {"+12", 12},
      {"-3", -3},
      {"-", 0},
      {"+", 0},
      {"12a", 0},
      {" 12", 0},
      {"1-2", 0},
      {"2147483647", 2147483647},
      {"2147483648", 0},
      {"-2147483648", -2147483647 - 1},
      {"-2147483649", 0},
      {"99999999999999999999", 0},
      {"007", 7},
  };
  for (const auto& [text, value] : reads) EXPECT_EQ(ParseWholeNumber(text), value) << text;
  for (const char* ok : {"", "-", "+", "123", "-0", "+99"})
    EXPECT_TRUE(IsWholeNumberInput(ok)) << ok;
  for (const char* bad : {"a", "1.5", "--1", "+-1", "1+", " "})
    EXPECT_FALSE(IsWholeNumberInput(bad)) << bad;
}

TEST(ViewRules, DriveListPresets) {
  // C listed: C wins whatever the current drive.
  DriveList withC({'C', 'D', 'E'}, 'E');
  EXPECT_EQ(withC.Drive(), 'E');
  withC.SetDrive('C');
  EXPECT_EQ(withC.Drive(), 'C');
  // No C: the current folder's drive when listed, else the first.
  DriveList noC({'D', 'E'}, 'E');
  noC.SetDrive('C');
  EXPECT_EQ(noC.Drive(), 'E');
  DriveList elsewhere({'D', 'E'}, 'Z');
  elsewhere.SetDrive('C');
  EXPECT_EQ(elsewhere.Drive(), 'D');
  elsewhere.SetDrive('e');
  EXPECT_EQ(elsewhere.Drive(), 'E');
  DriveList empty({}, 'C');
  EXPECT_EQ(empty.Drive(), '\0');
}

TEST(FormDesign, PagesInTheirOrderAndNamesUnique) {
  const auto& design = MainFormDesign();
  const auto pages = design.PagesOf("Notebook1");
  const char* ids[] = {"SelectTaal", "Start",       "Locatie", "ProxySettings", "InstallMain",
                       "Data",       "InstallData", "Einde",   "Abort"};
  ASSERT_EQ(pages.size(), 9u);
  for (std::size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(pages[i]->text, ids[i]);
  std::set<std::string_view> names;
  for (const auto& c : design.components) EXPECT_TRUE(names.insert(c.name).second) << c.name;
}

TEST(FormDesign, ClassChainsReachTComponent) {
  const auto chain = ClassChain("TJvValidateEdit");
  EXPECT_EQ(chain.front(), "TJvValidateEdit");
  EXPECT_NE(std::find(chain.begin(), chain.end(), "TControl"), chain.end());
  for (const auto& c : MainFormDesign().components) {
    const auto classes = ClassChain(c.className);
    EXPECT_NE(std::find(classes.begin(), classes.end(), "TComponent"), classes.end())
        << c.className;
  }
}

}  // namespace
}  // namespace setup
