// A label as the window design draws it: plain text from the top left, and a label
// that wraps breaks its lines at blanks only, never inside a word such as "PC/Server".
#pragma once

#include <QLabel>
#include <QRect>
#include <QStringList>

class QFontMetrics;

namespace setup {

// The lines of text within width: each line takes as many blank-separated words as fit,
// a word wider than width stands alone on its line, and a line break in the text always
// starts a new line. Blanks inside a line stay as they are; those at a break go.
QStringList BreakAtBlanks(const QString& text, const QFontMetrics& metrics, int width);

class DesignLabel final : public QLabel {
 public:
  DesignLabel(const QString& text, bool wraps, QWidget* parent);

  // The width the text needs so that no word is cut off: for a wrapping label its
  // widest word, for any other its whole text.
  int NeededWidth() const;

  // Takes its designed box and sizes itself to its text from there.
  void Place(const QRect& designedBox);
  // Shows a new text and sizes itself to it.
  void SetFittedText(const QString& text);
  // Ties the label to the control it names: the control, and the part of it that takes
  // the focus, carry the label's caption as their accessible name, in every language.
  void Name(QWidget* control);
  // Ties the label to the control it explains: the control carries the label's text as
  // its accessible description, in every language.
  void Describe(QWidget* control);

  bool hasHeightForWidth() const override { return wordWrap(); }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Fit();
  void NameControl();

  QRect box_;                     // as designed
  QWidget* described_ = nullptr;  // the control this label explains
};

}  // namespace setup
