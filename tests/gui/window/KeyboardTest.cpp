// The window driven by the keyboard alone: the focus walks only over what the user
// sees, and Space and Return press only the button in front.
#include <gtest/gtest.h>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <set>

#include "app/SetupWindow_posix.h"
#include "support/ChildProcess.h"
#include "support/QtTestSupport.h"
#include "wizard/FormDesign.h"

namespace setup {
namespace {

BuildConfiguration Unreachable() {
  return {{"http://127.0.0.1:" + std::to_string(test::RefusingPort()) + "/catalogus/korvane/", ""},
          ""};
}

class KeyboardTest : public ::testing::Test {
 protected:
  void Open() {
    window_ = std::make_unique<SetupWindow>(files_, translation_, Unreachable());
    view().show();
    view().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view()));
  }
  QtWizardView& view() { return QtView(*window_); }
  QWidget* Focus() { return QApplication::focusWidget(); }
  QWidget* Back() {
    return view().Control(view().Front() == FrontButton::Next ? control::kFinish : control::kNext);
  }
  // A key as the user presses it: to the widget that has the focus.
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = Focus();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, key, modifiers);
  }
  // Walks the whole focus chain both ways; every stop is a control the user can see
  // and use, never the button behind.
  std::set<QWidget*> WalkTheChain() {
    std::set<QWidget*> stops;
    for (const auto modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
      for (int i = 0; i < 20; ++i) {
        Press(Qt::Key_Tab, modifiers);
        QWidget* focus = Focus();
        EXPECT_NE(focus, nullptr);
        if (!focus) break;
        EXPECT_NE(focus, Back()) << "page " << view().PageIndex();
        EXPECT_TRUE(focus->isVisible()) << focus->objectName().toStdString();
        EXPECT_TRUE(focus->isEnabled()) << focus->objectName().toStdString();
        stops.insert(focus);
      }
    }
    return stops;
  }

  bool application_ = (test::Application(), true);
  test::MessageBoxWatcher boxes_;
  test::TempDir prefix_;
  FileSystem files_{(test::MakePrefix(prefix_.Path()), prefix_.Path())};
  TranslationPlatform translation_{SETUP_BINARY_DIR "/app"};
  std::unique_ptr<SetupWindow> window_;
};

struct ChainCase {
  int page;
  bool finishInFront;
  bool busy;  // Next disabled, as while a step runs
  bool cancelHidden;
};

void PrintTo(const ChainCase& c, std::ostream* out) {
  *out << "page " << c.page << (c.finishInFront ? ", Finish in front" : ", Next in front")
       << (c.busy ? ", busy" : "") << (c.cancelHidden ? ", no Cancel" : "");
}

class FocusChainTest : public KeyboardTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(FocusChainTest, TabAndShiftTabStopOnlyAtWhatTheUserSees) {
  const ChainCase c = GetParam();
  Open();
  view().Control(control::kNext)->setFocus();
  view().ShowPage(c.page);
  if (c.busy) view().SetNextEnabled(false);
  if (c.finishInFront) view().BringFinishToFront();
  if (c.cancelHidden) view().HideCancel();
  EXPECT_NE(Focus(), Back());
  EXPECT_TRUE(Back()->isHidden());

  const std::set<QWidget*> stops = WalkTheChain();
  QWidget* front = view().Control(c.finishInFront ? control::kFinish : control::kNext);
  EXPECT_EQ(stops.count(front), c.busy && !c.finishInFront ? 0u : 1u);
  EXPECT_EQ(stops.count(view().Control(control::kCancel)), c.cancelHidden ? 0u : 1u);
  EXPECT_FALSE(view().WasClosed());
}

INSTANTIATE_TEST_SUITE_P(
    EveryPage, FocusChainTest,
    ::testing::Values(
        ChainCase{kSelectTaal, false, false, false}, ChainCase{kStart, false, false, false},
        ChainCase{kLocatie, false, false, false}, ChainCase{kProxySettings, false, false, false},
        ChainCase{kInstallMain, false, true, false}, ChainCase{kInstallMain, false, false, false},
        ChainCase{kData, false, false, false}, ChainCase{kInstallData, false, true, false},
        ChainCase{kInstallData, true, true, false}, ChainCase{kEinde, true, false, false},
        ChainCase{kEinde, false, false, false}, ChainCase{kAbort, true, true, true},
        ChainCase{kAbort, true, false, true}, ChainCase{kAbort, false, false, false}));

// Tab, Tab, Tab, Space on the first page once pressed the Finish button hidden behind
// Next and ended the program.
TEST_F(KeyboardTest, SpaceAndReturnPressTheFocusedFrontButton) {
  Open();
  for (int i = 0; i < 10 && Focus() != view().Control(control::kNext); ++i) Press(Qt::Key_Tab);
  ASSERT_EQ(Focus(), view().Control(control::kNext));
  Press(Qt::Key_Space);
  EXPECT_EQ(view().PageIndex(), kStart);
  Press(Qt::Key_Return);
  EXPECT_EQ(view().PageIndex(), kLocatie);
  Press(Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(view().PageIndex(), kProxySettings);
  // One more Tab wraps round to the page, never onto Finish.
  Press(Qt::Key_Tab);
  EXPECT_NE(Focus(), view().Control(control::kFinish));
  EXPECT_FALSE(view().WasClosed());

  // Return on Cancel asks, as a click does.
  view().Control(control::kCancel)->setFocus();
  boxes_.answers = {QMessageBox::No};
  Press(Qt::Key_Return);
  ASSERT_EQ(boxes_.seen.size(), 1u);
  EXPECT_EQ(boxes_.seen[0].title, "WAARSCHUWING");
  EXPECT_EQ(view().PageIndex(), kProxySettings);
}

// While a step runs Next is off: the focus leaves it for a button the user can see,
// and a Space there never closes the window.
TEST_F(KeyboardTest, TheBusyStateSendsTheFocusToAVisibleButton) {
  Open();
  view().Control(control::kNext)->setFocus();
  view().ShowPage(kInstallMain);
  view().SetNextEnabled(false);
  ASSERT_NE(Focus(), nullptr);
  EXPECT_NE(Focus(), view().Control(control::kFinish));
  EXPECT_TRUE(Focus()->isVisible());
  boxes_.answers = {QMessageBox::No};
  Press(Qt::Key_Space);
  EXPECT_FALSE(view().WasClosed());
  EXPECT_EQ(view().PageIndex(), kInstallMain);
}

// After a successful installation Finish is in front of Einde: Shift+Tab then Space once
// pressed Next behind it and showed the Abort page.
TEST_F(KeyboardTest, OnEindeNextCannotBeReachedBehindFinish) {
  Open();
  view().Control(control::kNext)->setFocus();
  view().ShowPage(kInstallData);
  view().SetNextEnabled(false);
  view().BringFinishToFront();
  view().SetNextEnabled(true);
  view().ShowPage(kEinde);
  view().Control(control::kFinish)->setFocus();
  for (int presses = 1; presses <= 3; ++presses) {
    for (int i = 0; i < presses; ++i) Press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_NE(Focus(), view().Control(control::kNext));
    if (Focus() == view().Control(control::kFinish)) continue;
    boxes_.answers = {QMessageBox::No};
    Press(Qt::Key_Space);
    EXPECT_EQ(view().PageIndex(), kEinde) << presses;
    // The desktop gives the window back its focus once the question box is gone.
    view().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view()));
  }
  // Return on Finish ends the program as a click does.
  view().Control(control::kFinish)->setFocus();
  Press(Qt::Key_Return);
  EXPECT_TRUE(view().WasClosed());
}

TEST_F(KeyboardTest, FinishComingToTheFrontTakesOverNextsFocus) {
  Open();
  view().Control(control::kNext)->setFocus();
  view().BringFinishToFront();
  EXPECT_EQ(Focus(), view().Control(control::kFinish));
  EXPECT_TRUE(view().Control(control::kNext)->isHidden());
  EXPECT_TRUE(view().NextEnabled());  // behind, it keeps its own state
}

// Return presses the front button from wherever the focus is, and a page without controls
// hands the focus to the front button, never to Cancel. A failing step ends on Abort
// with Finish focused, and Return there closes the window.
TEST_F(KeyboardTest, ReturnPressesTheFrontButtonFromAnyControl) {
  Open();
  EXPECT_TRUE(qobject_cast<QPushButton*>(view().Control(control::kNext))->isDefault());
  ASSERT_EQ(Focus(), view().Control(control::kDutch));
  Press(Qt::Key_Return);
  ASSERT_EQ(view().PageIndex(), kStart);
  EXPECT_EQ(Focus(), view().Control(control::kNext));
  Press(Qt::Key_Return);
  ASSERT_EQ(view().PageIndex(), kLocatie);
  EXPECT_EQ(Focus(), view().Control(control::kNext));  // where the user left it
  Press(Qt::Key_Return);
  ASSERT_EQ(view().PageIndex(), kProxySettings);
  for (int i = 0; i < 3 && Focus() != view().Control(control::kProxyServer); ++i)
    Press(Qt::Key_Tab);
  ASSERT_EQ(Focus(), view().Control(control::kProxyServer));
  boxes_.answers = {QMessageBox::Ok};
  Press(Qt::Key_Return);  // the step: the server refuses, the abort path shows its box
  ASSERT_EQ(view().PageIndex(), kAbort);
  EXPECT_EQ(boxes_.seen.size(), 1u);
  // The desktop gives the window back its focus once the box is gone.
  view().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view()));
  EXPECT_EQ(Focus(), view().Control(control::kFinish));
  EXPECT_TRUE(qobject_cast<QPushButton*>(view().Control(control::kFinish))->isDefault());
  Press(Qt::Key_Return);
  EXPECT_TRUE(view().WasClosed());
}

// While a step runs, the focus waits on the window itself rather than falling to
// Cancel, so a Space then asks nothing; when the step is over the front button has it
// again, and the next Space moves on, as on every page before.
TEST_F(KeyboardTest, SpaceAfterTheBusyStateNeverAsksToCancel) {
  Open();
  // As Wine makes the prefix: Next goes off on a page without controls.
  view().ShowPage(kStart);
  view().Control(control::kNext)->setFocus();
  view().SetNextEnabled(false);
  view().ShowPage(kInstallMain);
  view().SetCursor(Cursor::HourGlass);
  EXPECT_NE(Focus(), view().Control(control::kCancel));
  Press(Qt::Key_Space);
  view().SetCursor(Cursor::Default);
  view().SetNextEnabled(true);
  view().ShowPage(kStart);
  EXPECT_EQ(Focus(), view().Control(control::kNext));
  Press(Qt::Key_Space);
  EXPECT_EQ(boxes_.seen.size(), 0u);
  EXPECT_EQ(view().PageIndex(), kLocatie);
}

// Cancel confirmed: Abort with Finish focused, never nothing.
TEST_F(KeyboardTest, CancelConfirmedLeavesFinishFocused) {
  Open();
  view().Control(control::kCancel)->setFocus();
  boxes_.answers = {QMessageBox::Yes};
  Press(Qt::Key_Space);
  ASSERT_EQ(view().PageIndex(), kAbort);
  view().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view()));
  EXPECT_EQ(Focus(), view().Control(control::kFinish));
}

}  // namespace
}  // namespace setup
