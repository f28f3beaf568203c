// Renders every page of the window, in Dutch and in French, with the designed font and
// with the fallback for systems without Tahoma, to PNGs under the build folder
// (pages/<font>/<language>), so that the window can be looked at without a display; and
// checks on the way that every text reads on what it is drawn on, and that every label's
// text, measured by its font and broken into lines as it is drawn, fits the label, that
// the label stays inside its page and that no label runs under a field.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QDir>
#include <QTest>
#include <iostream>

#include "app/SetupWindow_posix.h"
#include "gui/window/Readability.h"
#include "platform/qt/DesignLabel_posix.h"
#include "platform/qt/WindowFonts_posix.h"
#include "support/QtTestSupport.h"
#include "wizard/FormDesign.h"

namespace setup {
namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Einde and Abort are drawn with Finish in front, as the wizard shows them. On the way,
// every text of every page must read on what it is drawn on, the front button's
// caption measured on its own pixels against its face.
void RenderEveryPage(SetupWindow& window, const QString& folder) {
  QDir().mkpath(folder);
  const auto pages = MainFormDesign().PagesOf(MainFormDesign().Find(control::kPages)->name);
  for (int i = 0; i < static_cast<int>(pages.size()); ++i) {
    QtView(window).ShowPage(i);
    if (i == kInstallMain) QtView(window).SetProgressPosition(40);
    if (i == kEinde) QtView(window).BringFinishToFront();
    const QString file =
        QStringLiteral("%1/%2-%3.png").arg(folder).arg(i).arg(FromUtf8(pages[i]->text));
    EXPECT_TRUE(QtView(window).grab().save(file)) << file.toStdString();
    std::vector<std::string> figures;
    EXPECT_EQ(test::UnreadableTexts(QtView(window), QString(), figures), std::vector<std::string>{})
        << file.toStdString();
    for (const std::string& figure : figures) std::cout << "front button " << figure << "\n";
  }
}

// What does not fit, one line each: the control, its text and why. A label's text is
// measured where it is drawn: from the label's corner, line under line.
std::vector<std::string> TextsThatDoNotFit(SetupWindow& window) {
  std::vector<std::string> problems;
  const FormResource& design = MainFormDesign();
  for (const auto& c : design.components) {
    QWidget* w = QtView(window).Control(c.id);
    auto* label = dynamic_cast<DesignLabel*>(w);
    auto* choice = qobject_cast<QAbstractButton*>(w);
    const QString text = label ? label->text() : choice ? choice->text() : QString();
    const QString what =
        QStringLiteral("%1 \"%2\" (%3)").arg(FromUtf8(c.name), text, w ? w->font().family() : "");
    auto fail = [&](const QString& why) { problems.push_back((what + ": " + why).toStdString()); };
    if (choice && (c.kind == ControlKind::RadioButton || c.kind == ControlKind::CheckBox)) {
      if (choice->sizeHint().width() > choice->width()) fail("cut at its right");
      continue;
    }
    if (!label) continue;
    const QFontMetrics metrics = label->fontMetrics();
    const QRect drawn = label->geometry();
    QRect ink(drawn.topLeft(), QSize(metrics.horizontalAdvance(text), metrics.height()));
    if (c.wraps) {
      const QStringList lines = BreakAtBlanks(text, metrics, drawn.width());
      int widest = 0;
      for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
      ink.setSize(QSize(widest, static_cast<int>(lines.size()) * metrics.height()));
      if (drawn.width() > c.width) fail("wider than designed, so it does not wrap as designed");
    }
    if (!drawn.contains(ink)) fail("cut off by its own box");
    QWidget* page = label->parentWidget();
    if (!page->rect().contains(ink))
      fail(QStringLiteral("runs out of its page to %1,%2").arg(ink.right()).arg(ink.bottom()));
    for (const auto* other : design.ChildrenOf(c.parent)) {
      if (other->kind == ControlKind::Label || other->id == c.id) continue;
      QWidget* field = QtView(window).Control(other->id);
      if (field && !field->isHidden() && ink.intersects(field->geometry()))
        fail("runs under " + FromUtf8(other->name));
    }
  }
  return problems;
}

// One window for each language: French is chosen on the first page, as a user does.
void RenderAndCheck(bool fallback) {
  test::Application();
  UseFallbackWindowFont(fallback);
  const QString font = fallback ? QStringLiteral("fallback") : QStringLiteral("tahoma");
  for (const bool french : {false, true}) {
    test::TempDir prefix;
    test::MakePrefix(prefix.Path(), {'c', 'd'});
    FileSystem files(prefix.Path());
    TranslationPlatform translation(SETUP_BINARY_DIR "/app");
    SetTranslationIgnoreRules(translation.Translator());
    SetupWindow window(files, translation, CompiledConfiguration());
    QtView(window).show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&QtView(window)));
    if (!fallback) {
      EXPECT_EQ(QFontInfo(WindowFont()).family(), "Tahoma");
    }
    if (french) {
      test::ChooseFrench(QtView(window));
      ASSERT_EQ(QtView(window).PageIndex(), kStart);
    }
    const QString language = french ? QStringLiteral("fr") : QStringLiteral("nl");
    RenderEveryPage(window, QStringLiteral(SETUP_BINARY_DIR "/pages/%1/%2").arg(font, language));
    EXPECT_EQ(TextsThatDoNotFit(window), std::vector<std::string>{})
        << language.toStdString() << ", " << font.toStdString();
  }
  UseFallbackWindowFont(false);
}

TEST(RenderPages, EveryPageFitsWithTahoma) {
  RenderAndCheck(false);
}

TEST(RenderPages, EveryPageFitsWithTheFallbackFont) {
  RenderAndCheck(true);
}

// The fallback is chosen, not left to chance: a family of its own, narrowed so that its
// texts are no wider than Tahoma's; Wine's Tahoma is found where Wine keeps it.
TEST(RenderPages, TheFallbackIsNarrowedToTahomasWidths) {
  test::Application();
  EXPECT_EQ(RegisterWindowFonts().family, "Tahoma");
  UseFallbackWindowFont(true);
  EXPECT_NE(QFontInfo(WindowFont()).family(), "Tahoma");
  const QFontMetrics fallback(WindowFont());
  const QFontMetrics fallbackHeading(HeadingFont());
  UseFallbackWindowFont(false);
  const QFontMetrics tahoma(WindowFont());
  const QFontMetrics tahomaHeading(HeadingFont());
  // Headings are measured in their own bold face on both sides: a fallback narrowed at
  // the body's weight would still overrun their boxes.
  for (const auto& c : MainFormDesign().components) {
    if (c.text.empty() || c.kind == ControlKind::Page) continue;
    const QString text = FromUtf8(c.text);
    const QFontMetrics& mine = c.heading ? fallbackHeading : fallback;
    const QFontMetrics& designed = c.heading ? tahomaHeading : tahoma;
    EXPECT_LE(mine.horizontalAdvance(text), designed.horizontalAdvance(text) * 103 / 100 + 1)
        << c.name;
  }
  EXPECT_FALSE(WineFontFolders().isEmpty());
}

}  // namespace
}  // namespace setup
