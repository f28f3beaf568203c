// The whole road with the keyboard alone: Return on every page, and Tab where a field
// is to be reached, from the language page to Einde and the window's end.
#include <QTest>

#include "InstallHarness.h"

namespace setup::test {
namespace {

using KeyboardRoad = InstallHarness;

TEST_F(KeyboardRoad, ReturnAndTabReachEinde) {
  Open();
  View().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&View()));
  auto press = [&](Qt::Key key) {
    QWidget* focus = View().focusWidget();
    ASSERT_NE(focus, nullptr) << "page " << Page();
    EXPECT_NE(focus, View().Control(control::kCancel)) << "page " << Page();
    QTest::keyClick(focus, key);
  };
  // French, with the arrow key, as a keyboard user picks a radio button.
  press(Qt::Key_Down);
  ASSERT_TRUE(View().Checked(control::kFrench));
  for (int page : {kStart, kLocatie, kProxySettings}) {
    press(Qt::Key_Return);
    ASSERT_EQ(Page(), page);
  }
  press(Qt::Key_Tab);  // into the proxy fields and out again: nothing typed
  press(Qt::Key_Return);
  ASSERT_EQ(Page(), kData) << ::testing::PrintToString(Boxes());
  press(Qt::Key_Return);
  ASSERT_EQ(Page(), kEinde) << ::testing::PrintToString(Boxes());
  EXPECT_EQ(View().focusWidget(), View().Control(control::kFinish));
  EXPECT_TRUE(std::filesystem::exists(SettingsFile()));
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  press(Qt::Key_Return);
  EXPECT_TRUE(View().WasClosed());
}

}  // namespace
}  // namespace setup::test
