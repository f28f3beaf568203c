/*
 * Unit checks for the wizard's view rules and its form design: the page-change test, the
 * whole-number field's parsing and keystroke filter, the drive list's preset choice, the scale
 * that fits the window to the screen, and the main form's design table. The rule tests call free
 * functions and DriveList directly with table-driven inputs. The design tests all read the single
 * MainFormDesign() table, looking controls up by role, by id or by name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "platform/view/DriveList.h"
#include "platform/view/WholeNumber.h"
#include "platform/view/WindowFit.h"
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
  // ParseWholeNumber yields the value only for an optional sign followed by digits that fit an
  // int, with leading zeros allowed; a bare sign, a space, a letter, a sign after a digit or
  // overflow all yield 0. The lowest int is written as -2147483647 - 1 because the literal
  // 2147483648 does not fit an int.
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
  // IsWholeNumberInput accepts what may still become a number while typing, so empty text and a
  // lone sign pass, while letters, a decimal point, two signs, a trailing sign or a space do not.
  for (const char* ok : {"", "-", "+", "123", "-0", "+99"})
    EXPECT_TRUE(IsWholeNumberInput(ok)) << ok;
  for (const char* bad : {"a", "1.5", "--1", "+-1", "1+", " "})
    EXPECT_FALSE(IsWholeNumberInput(bad)) << bad;
}

// DriveList is built from the listed drives and the current folder's drive, and Drive() starts at
// that drive when it is listed. SetDrive takes the requested letter when it is listed, ignoring
// case ('e' selects 'E'); otherwise it falls back to the current drive, then to the first listed.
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
  // With no drives listed there is nothing to choose, and Drive() gives '\0'.
  DriveList empty({}, 'C');
  EXPECT_EQ(empty.Drive(), '\0');
}

// The window, frame included, shrinks to the screen's free area when it does not fit at
// the screen's scale, never below one screen pixel per designed pixel.
TEST(ViewRules, SmallScreensShowTheWindowSmallerDownToOnePixelPerDesignedPixel) {
  const struct {
    int width, height;          // the window at the screen's scale
    int freeWidth, freeHeight;  // the screen's free area
    double ratio;               // screen pixels per designed pixel
    double scale;
  } table[] = {
      {543, 432, 1920, 1050, 1.0, 1.0},          // fits
      {1086, 864, 1920, 1050, 2.0, 1.0},         // fits at twice the size
      {1086, 864, 1366, 728, 2.0, 728.0 / 864},  // 1366x768 less a task bar, at 192 DPI
      {679, 540, 1024, 500, 1.25, 500.0 / 540},  // 120 DPI beside a tall panel
      {679, 540, 640, 400, 1.25, 0.8},           // would go below 1x: stops there
      {543, 432, 400, 300, 1.0, 1.0},            // already 1x: nothing smaller
      {1086, 864, 2000, 600, 2.0, 600.0 / 864},  // the height decides
      {1086, 864, 0, 0, 2.0, 1.0},               // no screen known
      {0, 0, 1366, 728, 2.0, 1.0},               // no window
  };
  // FittingScale takes the smaller of freeWidth/width and freeHeight/height, never above 1 and
  // never below 1/ratio. For example, 679x540 in 640x400 at 1.25 gives 0.943 and 0.741, and the
  // floor 1/1.25 = 0.8 wins. A zero free area or a zero window leaves the scale at 1.
  for (const auto& row : table)
    EXPECT_DOUBLE_EQ(FittingScale(row.width, row.height, row.freeWidth, row.freeHeight, row.ratio),
                     row.scale)
        << row.width << "x" << row.height << " in " << row.freeWidth << "x" << row.freeHeight
        << " at " << row.ratio;
}

TEST(FormDesign, PagesInTheirOrderAndNamesUnique) {
  const auto& design = MainFormDesign();
  // The page list comes from the one control with the PageContainer role, looked up by its name.
  const auto pages = design.PagesOf(design.WithRole(ControlRole::PageContainer)->name);
  const char* ids[] = {"SelectTaal", "Start",       "Locatie", "ProxySettings", "InstallMain",
                       "Data",       "InstallData", "Einde",   "Abort"};
  // ASSERT stops the test here, so the loop below never reads past the nine expected ids.
  ASSERT_EQ(pages.size(), 9u);
  for (std::size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(pages[i]->text, ids[i]);
  std::set<std::string_view> names;
  // insert(...).second is false for a name already seen, which flags each duplicate by name.
  for (const auto& c : design.components) EXPECT_TRUE(names.insert(c.name).second) << c.name;
}

TEST(FormDesign, EveryControlHasItsOwnIdentityAndEachRoleOneControl) {
  const auto& design = MainFormDesign();
  std::set<ControlId> ids;
  for (const auto& c : design.components) {
    // A default-constructed ControlId counts as no identity and must not appear.
    EXPECT_NE(c.id, ControlId{}) << c.name;
    EXPECT_TRUE(ids.insert(c.id).second) << c.name;
  }
  for (ControlRole role : {ControlRole::PageContainer, ControlRole::NextButton,
                           ControlRole::FinishButton, ControlRole::CancelButton}) {
    // Each of these roles must be held by exactly one control, so WithRole below has one answer.
    const auto count = std::count_if(design.components.begin(), design.components.end(),
                                     [role](const auto& c) { return c.role == role; });
    EXPECT_EQ(count, 1) << static_cast<int>(role);
  }
  // Next and Finish share one place: the one in front is the one the user meets.
  const auto* next = design.WithRole(ControlRole::NextButton);
  const auto* finish = design.WithRole(ControlRole::FinishButton);
  // Comparing the tuples checks parent and all four bounds in one expectation.
  EXPECT_EQ(std::tie(next->parent, next->left, next->top, next->width, next->height),
            std::tie(finish->parent, finish->left, finish->top, finish->width, finish->height));
}

TEST(FormDesign, TheAddressedControlsAreOfTheirKind) {
  struct Row {
    ControlId id;
    ControlKind kind;
  };
  const Row rows[] = {
      {control::kForm, ControlKind::Form},
      {control::kPages, ControlKind::Notebook},
      {control::kButtonBar, ControlKind::ButtonBar},
      {control::kCancel, ControlKind::Button},
      {control::kNext, ControlKind::Button},
      {control::kFinish, ControlKind::Button},
      {control::kLanguagePrompt, ControlKind::Label},
      {control::kDutch, ControlKind::RadioButton},
      {control::kFrench, ControlKind::RadioButton},
      {control::kGerman, ControlKind::RadioButton},
      {control::kEnglish, ControlKind::RadioButton},
      {control::kItalian, ControlKind::RadioButton},
      {control::kSpanish, ControlKind::RadioButton},
      {control::kWelcome, ControlKind::Label},
      {control::kInstallDrive, ControlKind::DriveList},
      {control::kFirewallWarning, ControlKind::Label},
      {control::kUseProxy, ControlKind::CheckBox},
      {control::kProxyServer, ControlKind::Edit},
      {control::kProxyPort, ControlKind::NumericEdit},
      {control::kProgressBar, ControlKind::ProgressBar},
      {control::kDataOnThisPc, ControlKind::RadioButton},
      {control::kNoData, ControlKind::RadioButton},
      {control::kDataLocation, ControlKind::DirectoryEdit},
  };
  for (const auto& row : rows) {
    const ComponentDesign* c = MainFormDesign().Find(row.id);
    // ASSERT_NE stops before c is dereferenced when an id is missing from the design.
    ASSERT_NE(c, nullptr) << row.id.value;
    EXPECT_EQ(c->kind, row.kind) << c->name;
  }
}

TEST(FormDesign, ClassChainsReachTComponent) {
  // ClassChain lists a class and then its ancestors: this chain starts with the class itself and
  // passes through TControl.
  const auto chain = ClassChain("TJvValidateEdit");
  EXPECT_EQ(chain.front(), "TJvValidateEdit");
  EXPECT_NE(std::find(chain.begin(), chain.end(), "TControl"), chain.end());
  // Every class named in the design must be known to ClassChain far enough to reach TComponent.
  for (const auto& c : MainFormDesign().components) {
    const auto classes = ClassChain(c.className);
    EXPECT_NE(std::find(classes.begin(), classes.end(), "TComponent"), classes.end())
        << c.className;
  }
}

}  // namespace
}  // namespace setup
