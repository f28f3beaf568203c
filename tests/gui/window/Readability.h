// How well a text reads where the window draws it: the contrast of the caption's own
// ink with the face it stands on, measured on the pixels the window shows.
#pragma once

#include <QImage>
#include <QPalette>
#include <QRgb>
#include <QString>

#include <string>
#include <vector>

class QAbstractButton;
class QWidget;

namespace setup {
class QtWizardView;
}

namespace setup::test {

// The contrast ratio of two colours as the accessibility guidelines define it (1 to 21).
double Contrast(QRgb a, QRgb b);

struct CaptionReading {
  double contrast = 0;  // of the ink with the face, at the face's worst for it
  QRgb ink = 0;
  QRgb face = 0;  // the face pixel under the caption that the ink stands out from least
  QString Describe() const;
};

// Draws the window twice, with the button's caption and without it, and compares the
// two inside the button, clear of its frame: the pixels that differ are the caption's
// ink, the same pixels of the second drawing its face. The ink is the caption's
// colour at full strength (the pixel that stands out most from its face); its contrast
// is taken with the face under every pixel of the caption, and the least is returned.
// A caption that draws no pixel reads 0.
CaptionReading ReadCaption(QWidget& window, QAbstractButton& button);

// The contrast of a text with what it is drawn on, for a label on a plain background:
// the commonest colour of the area is the background, the pixel that stands out most
// from it the text's ink.
double TextContrast(const QImage& area);

// What does not read on the page the view shows, one line each: a label or a radio
// button's or check box's caption under 4.5:1 on its background (4:1 for the designed red
// warning), a push button's caption under 4.5:1 on its face, an empty radio button or
// check box whose indicator looks filled, a chosen one whose dot does not show. The
// page is saved as saveAs when that is not empty. figures gets one line with the front
// button's reading.
std::vector<std::string> UnreadableTexts(QtWizardView& view, const QString& saveAs,
                                         std::vector<std::string>& figures);

// Walks every page of a window that has not left its first page yet, checking each with
// UnreadableTexts and saving it as folder/<page>.png; Einde and Abort are seen with
// Finish in front, as the wizard shows them.
std::vector<std::string> UnreadableTextsOnEveryPage(QtWizardView& view, const QString& folder,
                                                    std::vector<std::string>& figures);

// A dark desktop palette: light text on dark windows, fields and buttons.
QPalette DarkPalette();

// Chooses French on the first page and applies it with Next.
void ChooseFrench(QtWizardView& view);

}  // namespace setup::test
