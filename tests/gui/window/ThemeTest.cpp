// The window under a dark desktop theme: the designed black-on-white texts stay black on
// white, and every text of a button, field or list stays readable on its own background.
// Each page is written to pages/dark/<font>/<language>/ for a look.
#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>
#include <iostream>

#include "app/Startup.h"
#include "gui/window/Readability.h"
#include "platform/qt/WindowFonts.h"
#include "support/ChildProcess.h"
#include "support/QtTestSupport.h"
#include "wizard/FormDesign.h"

namespace setup {
namespace {

QPalette DarkPalette() {
  QPalette dark;
  const QColor window(0x30, 0x30, 0x30), base(0x20, 0x20, 0x20), text(0xee, 0xee, 0xee);
  dark.setColor(QPalette::Window, window);
  dark.setColor(QPalette::WindowText, text);
  dark.setColor(QPalette::Base, base);
  dark.setColor(QPalette::AlternateBase, window);
  dark.setColor(QPalette::Text, text);
  dark.setColor(QPalette::Button, QColor(0x3c, 0x3c, 0x3c));
  dark.setColor(QPalette::ButtonText, text);
  dark.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
  dark.setColor(QPalette::HighlightedText, Qt::white);
  dark.setColor(QPalette::ToolTipBase, base);
  dark.setColor(QPalette::ToolTipText, text);
  dark.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
  dark.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
  dark.setColor(QPalette::Midlight, QColor(0x45, 0x45, 0x45));
  dark.setColor(QPalette::Mid, QColor(0x28, 0x28, 0x28));
  dark.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x18));
  dark.setColor(QPalette::Shadow, Qt::black);
  return dark;
}

// Every page in both languages and with both fonts: the designed white stays white, and
// every caption reads on what it is drawn on.
TEST(ThemeTest, EveryTextIsReadableUnderADarkTheme) {
  QApplication& app = test::Application();
  const QPalette before = app.palette();
  QApplication::setPalette(DarkPalette());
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
      QtWizardView& view = window.View();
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
