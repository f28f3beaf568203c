/*
 * Measures how well text reads on a wizard page by its pixel contrast, using the relative
 * luminance and contrast ratio of the accessibility guidelines. Push-button captions are isolated
 * by drawing the window with and without the caption and diffing the two images. Labels and choice
 * captions are judged from one screenshot by taking the commonest colour as the background.
 * UnreadableTexts combines both measures per visible text on the current page, and
 * UnreadableTextsOnEveryPage steps the view through every page and calls it. ChooseFrench and
 * DarkPalette set up the window state the checks run against.
 */
#include "gui/window/Readability.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QColor>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <map>

#include "platform/qt/QtWizardView_posix.h"
#include "wizard/FormDesign.h"

namespace setup::test {
namespace {

double Luminance(QRgb rgb) {
  auto channel = [](int value) {
    const double c = value / 255.0;
    // Linearises an sRGB channel: values at or below 0.03928 are scaled, brighter ones follow the
    // 2.4 power curve.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

}  // namespace

double Contrast(QRgb a, QRgb b) {
  const double la = Luminance(a), lb = Luminance(b);
  // Lighter over darker, so the order of a and b does not matter; black on white gives 1.05 / 0.05
  // = 21, one colour on itself gives 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QString CaptionReading::Describe() const {
  return QStringLiteral("%1:1 (ink %2 on %3)")
      .arg(contrast, 0, 'f', 2)
      .arg(QColor(ink).name(), QColor(face).name());
}

CaptionReading ReadCaption(QWidget& window, QAbstractButton& button) {
  // Both grabs must see the same state except the caption, so the text is restored right after the
  // second grab; anything else that differs would be counted as ink.
  const QImage with = window.grab().toImage();
  const QString text = button.text();
  button.setText(QString());
  const QImage without = window.grab().toImage();
  button.setText(text);

  // Inside the button, clear of the frame the style draws around its face.
  QStyleOption option;
  option.initFrom(&button);
  // At least one pixel is taken off even when the style reports no frame width.
  const int frame =
      std::max(button.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &button), 1);
  const qreal ratio = with.devicePixelRatio();
  QRect inside(button.mapTo(&window, QPoint(0, 0)), button.size());
  // Shrinks by the frame plus one on each side: with frame 1, an 80x24 button is read over 76x20
  // logical pixels.
  inside.adjust(frame + 1, frame + 1, -frame - 1, -frame - 1);
  // The grabs are in device pixels, so at a ratio of 2 those 76x20 become 152x40.
  inside = QRect(inside.topLeft() * ratio, inside.size() * ratio);

  CaptionReading reading;
  std::vector<QPoint> ink;
  double strongest = 0;
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      // Alpha is forced opaque so that only colour decides whether a pixel changed.
      const QRgb drawn = with.pixel(x, y) | 0xff000000u;
      const QRgb face = without.pixel(x, y) | 0xff000000u;
      if (drawn == face) continue;
      ink.emplace_back(x, y);
      if (const double c = Contrast(drawn, face); c > strongest) {
        strongest = c;
        // The ink is the single drawn pixel that stands out most from its own face, taken as the
        // caption colour at full strength rather than an antialiased edge.
        reading.ink = drawn;
      }
    }
  }
  if (ink.empty()) return reading;
  // 21 is the highest possible ratio, so the first ink pixel always lowers it; an empty ink list
  // leaves contrast at 0.
  reading.contrast = 21;
  for (const QPoint& at : ink) {
    const QRgb face = without.pixel(at) | 0xff000000u;
    if (const double c = Contrast(reading.ink, face); c < reading.contrast) {
      reading.contrast = c;
      reading.face = face;
    }
  }
  return reading;
}

double TextContrast(const QImage& area) {
  std::map<QRgb, int> counts;
  for (int y = 0; y < area.height(); ++y)
    for (int x = 0; x < area.width(); ++x) ++counts[area.pixel(x, y) | 0xff000000u];
  // An empty image returns 0; an image of one colour returns 1, since best starts there.
  if (counts.empty()) return 0;
  // On a tie, max_element keeps the first entry, that is the lowest QRgb value in map order.
  const QRgb background = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                            return a.second < b.second;
                          })->first;
  double best = 1;
  for (const auto& [colour, count] : counts) best = std::max(best, Contrast(colour, background));
  return best;
}

std::vector<std::string> UnreadableTexts(QtWizardView& view, const QString& saveAs,
                                         std::vector<std::string>& figures) {
  std::vector<std::string> problems;
  const QImage shot = view.grab().toImage();
  if (!saveAs.isEmpty()) shot.save(saveAs);
  const int page = view.PageIndex();
  auto fail = [&](QWidget* w, const std::string& why) {
    problems.push_back("page " + std::to_string(page) + " " + w->objectName().toStdString() + ": " +
                       why);
  };
  std::vector<QWidget*> texts;
  auto* pages = qobject_cast<QStackedWidget*>(view.Control(control::kPages));
  for (QWidget* w : pages->currentWidget()->findChildren<QWidget*>()) texts.push_back(w);
  for (QWidget* w : view.Control(control::kButtonBar)->findChildren<QWidget*>()) texts.push_back(w);
  // Only this button's reading is reported in figures, whether or not it fails.
  QWidget* front =
      view.Control(view.Front() == FrontButton::Finish ? control::kFinish : control::kNext);
  for (QWidget* w : texts) {
    auto* label = qobject_cast<QLabel*>(w);
    auto* button = qobject_cast<QAbstractButton*>(w);
    if (!w->isVisible() || (!label && !button)) continue;
    if ((label ? label->text() : button->text()).isEmpty()) continue;
    // A push button's caption is read on its own pixels against the face under them,
    // clear of the frame, whose colour would otherwise pass for the face.
    if (auto* push = qobject_cast<QPushButton*>(w)) {
      // ReadCaption grabs the view again itself; the shot taken above is not used for push
      // buttons.
      const CaptionReading caption = ReadCaption(view, *push);
      if (w == front)
        figures.push_back("page " + std::to_string(page) + " " + push->text().toStdString() + ": " +
                          caption.Describe().toStdString());
      if (caption.contrast < 4.5) fail(w, "caption " + caption.Describe().toStdString());
      continue;
    }
    QRect area(w->mapTo(&view, QPoint(0, 0)), w->size());
    // A radio button's or check box's indicator is drawn apart from its caption.
    const bool choice = qobject_cast<QRadioButton*>(w) || qobject_cast<QCheckBox*>(w);
    if (choice) {
      QStyleOptionButton option;
      option.initFrom(button);
      const bool radio = qobject_cast<QRadioButton*>(w) != nullptr;
      const QRect indicator = w->style()->subElementRect(
          radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, w);
      // The indicator rectangle is relative to the widget, so the caption area starts one pixel
      // right of it.
      area.setLeft(area.left() + indicator.right() + 1);
      // The middle of an empty indicator is as light as the page around it; a chosen
      // radio button's dot stands out from it.
      const QPoint middle = w->mapTo(&view, indicator.center());
      // Compared with white: an empty indicator is expected at or below 1.5:1, a chosen radio
      // button's dot at 3:1 or more; chosen check boxes are not checked here.
      const double filled = Contrast(shot.pixel(middle) | 0xff000000u, qRgb(255, 255, 255));
      if (!button->isChecked() && filled > 1.5)
        fail(w, "looks chosen while empty (" + std::to_string(filled) + ":1 on the page)");
      if (radio && button->isChecked() && filled < 3)
        fail(w, "looks empty while chosen (" + std::to_string(filled) + ":1 on the page)");
    }
    // Pure red on white reaches 4:1, as designed; every other text at least 4.5:1.
    const bool red = w == view.Control(control::kFirewallWarning);
    const double contrast = TextContrast(shot.copy(area));
    if (contrast < (red ? 3.9 : 4.5)) fail(w, "text " + std::to_string(contrast) + ":1");
  }
  return problems;
}

std::vector<std::string> UnreadableTextsOnEveryPage(QtWizardView& view, const QString& folder,
                                                    std::vector<std::string>& figures) {
  std::vector<std::string> problems;
  QDir().mkpath(folder);
  for (int page = 0; page < view.PageCount(); ++page) {
    view.ShowPage(page);
    // Finish is brought to the front only on kEinde, before the page is grabbed.
    if (page == kEinde) view.BringFinishToFront();
    for (std::string& problem :
         UnreadableTexts(view, QStringLiteral("%1/%2.png").arg(folder).arg(page), figures))
      problems.push_back(problem);
  }
  return problems;
}

void ChooseFrench(QtWizardView& view) {
  view.ShowPage(kSelectTaal);
  // French must be clicked before Next, since Next applies the choice and leaves the page.
  qobject_cast<QAbstractButton*>(view.Control(control::kFrench))->click();
  qobject_cast<QAbstractButton*>(view.Control(control::kNext))->click();
}

QPalette DarkPalette() {
  QPalette dark;
  // Text 0xee on window 0x30 comes to about 11:1, and on the 0x3c button face about 9.5:1, both
  // well above 4.5:1.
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

}  // namespace setup::test
