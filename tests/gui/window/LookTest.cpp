// How the window's texts look: headings in a bold that is really heavier than the body
// text, and wrapped labels that break their lines at blanks only.
#include <gtest/gtest.h>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "app/Startup.h"
#include "platform/qt/DesignLabel.h"
#include "platform/qt/WindowFonts.h"
#include "support/QtTestSupport.h"
#include "wizard/FormDesign.h"

namespace setup {
namespace {

// The ink of text drawn in black on white: the sum of every pixel's darkness.
double Ink(const QFont& font, const QString& text) {
  QImage image(QFontMetrics(font).horizontalAdvance(text) + 8, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QPoint(4, 28), text);
  painter.end();
  double ink = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ink += 255 - qGray(image.pixel(x, y));
  return ink;
}

// Wine's bold Tahoma drew regular strokes at bold widths: as much ink as the regular
// face, spread wider. A true bold puts clearly more ink on the same text.
TEST(LookTest, HeadingsAreTrulyBoldAndTheBodyIsRegular) {
  test::Application();
  RegisterWindowFonts();
  const QFont heading = HeadingFont();
  QFont regular = heading;
  regular.setBold(false);
  EXPECT_EQ(QFontInfo(heading).family(), "Tahoma");
  EXPECT_FALSE(WindowFont().bold());
  for (const auto& c : MainFormDesign().components) {
    if (!c.heading) continue;
    const QString text = QString::fromUtf8(c.text.data(), static_cast<qsizetype>(c.text.size()));
    EXPECT_GT(Ink(heading, text), 1.25 * Ink(regular, text)) << c.name;
  }
}

struct Breaking {
  const char* text;
  const char* fitting;  // the widest line that fits
  std::vector<const char*> lines;
};

TEST(LookTest, LinesBreakAtBlanksOnly) {
  test::Application();
  RegisterWindowFonts();
  const QFontMetrics metrics(WindowFont());
  const Breaking table[] = {
      {"aaa bbb ccc", "aaa bbb", {"aaa bbb", "ccc"}},
      {"een andere PC/Server", "een andere PC/", {"een andere", "PC/Server"}},
      {"of  staan op", "of  staan", {"of  staan", "op"}},
      {"kort", "k", {"kort"}},
      {"x langwoordzonderspaties y", "x lang", {"x", "langwoordzonderspaties", "y"}},
      {"regel een\nregel twee", "regel een regel twee", {"regel een", "regel twee"}},
      {"internet .  Schakel", "internet .", {"internet .", "Schakel"}},
      {"", "x", {""}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.text);
    const QStringList lines =
        BreakAtBlanks(QString::fromUtf8(row.text), metrics,
                      metrics.horizontalAdvance(QString::fromUtf8(row.fitting)));
    QStringList expected;
    for (const char* line : row.lines) expected << QString::fromUtf8(line);
    EXPECT_EQ(lines, expected);
  }
}

// Every wrapped label of the window, in Dutch and in French, breaks where its text has
// a blank, and its box is tall enough for all its lines.
TEST(LookTest, WrappedLabelsBreakAtBlanksInBothLanguages) {
  test::Application();
  test::TempDir prefix;
  test::MakePrefix(prefix.Path());
  FileSystem files(prefix.Path());
  TranslationPlatform translation(SETUP_BINARY_DIR "/app");
  SetTranslationIgnoreRules(translation.Translator());
  SetupWindow window(files, translation, CompiledConfiguration());
  window.View().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.View()));
  for (const bool french : {false, true}) {
    if (french) {
      QTest::mouseClick(window.View().Control("rbFRANS"), Qt::LeftButton, {}, QPoint(8, 8));
      QTest::mouseClick(window.View().Control("btNEXT"), Qt::LeftButton);
      ASSERT_EQ(window.View().Text("btNEXT"), "Suivant >");
    }
    for (const auto& c : MainFormDesign().components) {
      if (!c.wraps) continue;
      auto* label = dynamic_cast<DesignLabel*>(window.View().Control(c.name));
      ASSERT_NE(label, nullptr) << c.name;
      const QString text = label->text();
      const QStringList lines = BreakAtBlanks(text, label->fontMetrics(), label->width());
      qsizetype at = 0;
      for (qsizetype i = 0; i < lines.size(); ++i) {
        const qsizetype found = text.indexOf(lines[i], at);
        ASSERT_GE(found, 0) << c.name;
        if (i > 0) {
          EXPECT_EQ(text[found - 1], QLatin1Char(' ')) << c.name << " line " << i;
        }
        at = found + lines[i].size();
      }
      EXPECT_GE(label->height(), lines.size() * label->fontMetrics().height()) << c.name;
    }
    auto* label10 = dynamic_cast<DesignLabel*>(window.View().Control("Label10"));
    const QStringList lines =
        BreakAtBlanks(label10->text(), label10->fontMetrics(), label10->width());
    EXPECT_TRUE(lines.last().endsWith(french ? "PC/serveur" : "PC/Server"))
        << lines.last().toStdString();
  }
}

}  // namespace
}  // namespace setup
