// The window under a dark desktop theme: the designed black-on-white texts stay black on
// white, and every text of a button, field or list stays readable on its own background.
// Each page is written to pages/dark/<font>/<language>/ for a look.
#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>
#include <iostream>

#include "app/SetupWindow_posix.h"
#include "gui/window/Readability.h"
#include "platform/qt/WindowFonts_posix.h"
#include "support/ChildProcess.h"
#include "support/QtTestSupport.h"
#include "wizard/FormDesign.h"

namespace setup {
namespace {

// Every page in both languages and with both fonts: the designed white stays white, and
// every caption reads on what it is drawn on.
TEST(ThemeTest, EveryTextIsReadableUnderADarkTheme) {
  QApplication& app = test::Application();
  const QPalette before = app.palette();
  QApplication::setPalette(test::DarkPalette());
  for (const bool fallback : {false, true}) {
    UseFallbackWindowFont(fallback);
    for (const bool french : {false, true}) {
      SCOPED_TRACE(::testing::Message()
                   << (fallback ? "fallback" : "tahoma") << " " << (french ? "fr" : "nl"));
      test::TempDir prefix;
      test::MakePrefix(prefix.Path(), {'c', 'd'});
      FileSystem files(prefix.Path());
      TranslationPlatform translation(SETUP_BINARY_DIR "/app");
      SetTranslationIgnoreRules(translation.Translator());
      SetupWindow window(
          files, translation,
          {{"http://127.0.0.1:" + std::to_string(test::RefusingPort()) + "/catalogus/korvane/", ""},
           ""});
      QtWizardView& view = QtView(window);
      view.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
      if (french) test::ChooseFrench(view);
      EXPECT_EQ(view.grab().toImage().pixel(4, 4) | 0xff000000u, qRgb(255, 255, 255));
      std::vector<std::string> figures;
      const QString folder = QStringLiteral(SETUP_BINARY_DIR "/pages/dark/%1/%2")
                                 .arg(fallback ? "fallback" : "tahoma", french ? "fr" : "nl");
      EXPECT_EQ(test::UnreadableTextsOnEveryPage(view, folder, figures),
                std::vector<std::string>{});
      for (const std::string& figure : figures) std::cout << "front button " << figure << "\n";
    }
  }
  UseFallbackWindowFont(false);
  QApplication::setPalette(before);
}

}  // namespace
}  // namespace setup
