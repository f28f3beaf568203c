// The window under a dark desktop theme: the designed black-on-white texts stay black on
// white, and every text of a button, field or list stays readable on its own background.
// Each page is written to pages/dark/ for a look.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <map>

#include "app/SetupWindow_posix.h"
#include "support/ChildProcess.h"
#include "support/QtTestSupport.h"
#include "wizard/FormDesign.h"

namespace setup {
namespace {

double Luminance(QRgb rgb) {
  auto channel = [](int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double Contrast(QRgb a, QRgb b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a text with what it is drawn on: the commonest colour of the area is
// its background, the pixel that stands out most from it is the text's own ink.
double TextContrast(const QImage& area) {
  std::map<QRgb, int> counts;
  for (int y = 0; y < area.height(); ++y)
    for (int x = 0; x < area.width(); ++x) ++counts[area.pixel(x, y) | 0xff000000u];
  if (counts.empty()) return 0;
  const QRgb background = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                            return a.second < b.second;
                          })->first;
  double best = 1;
  for (const auto& [colour, count] : counts) best = std::max(best, Contrast(colour, background));
  return best;
}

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

TEST(ThemeTest, EveryTextIsReadableUnderADarkTheme) {
  QApplication& app = test::Application();
  const QPalette before = app.palette();
  QApplication::setPalette(DarkPalette());
  {
    test::TempDir prefix;
    test::MakePrefix(prefix.Path(), {'c', 'd'});
    FileSystem files(prefix.Path());
    TranslationPlatform translation(SETUP_BINARY_DIR "/app");
    SetupWindow window(
        files, translation,
        {{"http://127.0.0.1:" + std::to_string(test::RefusingPort()) + "/catalogus/korvane/", ""},
         ""});
    QtWizardView& view = QtView(window);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QString folder = QStringLiteral(SETUP_BINARY_DIR "/pages/dark");
    QDir().mkpath(folder);
    auto* pages = qobject_cast<QStackedWidget*>(view.Control(control::kPages));
    for (int page = 0; page < view.PageCount(); ++page) {
      view.ShowPage(page);
      if (page == kEinde) view.BringFinishToFront();
      const QImage shot = view.grab().toImage();
      shot.save(QStringLiteral("%1/%2.png").arg(folder).arg(page));
      EXPECT_EQ(shot.pixel(4, 4) | 0xff000000u, qRgb(255, 255, 255)) << "page " << page;
      std::vector<QWidget*> texts;
      for (QWidget* w : pages->widget(page)->findChildren<QWidget*>()) texts.push_back(w);
      for (QWidget* w : view.Control(control::kButtonBar)->findChildren<QWidget*>())
        texts.push_back(w);
      for (QWidget* w : texts) {
        auto* label = qobject_cast<QLabel*>(w);
        auto* button = qobject_cast<QAbstractButton*>(w);
        if (!w->isVisible() || (!label && !button)) continue;
        if ((label ? label->text() : button->text()).isEmpty()) continue;
        QRect area(w->mapTo(&view, QPoint(0, 0)), w->size());
        // A radio button's or check box's indicator is the theme's; its caption is ours.
        if (qobject_cast<QRadioButton*>(w) || qobject_cast<QCheckBox*>(w))
          area.setLeft(area.left() + 20);
        const bool red = w == view.Control(control::kFirewallWarning);
        // Pure red on white reaches 4:1, as designed; every other text at least 4.5:1.
        EXPECT_GE(TextContrast(shot.copy(area)), red ? 3.9 : 4.5)
            << "page " << page << " " << w->objectName().toStdString();
      }
    }
  }
  QApplication::setPalette(before);
}

}  // namespace
}  // namespace setup
