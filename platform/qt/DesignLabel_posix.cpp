#include "platform/qt/DesignLabel_posix.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>

namespace setup {
namespace {

// A word and the blanks before it.
struct Word {
  QString blanks;
  QString text;
};

std::vector<Word> WordsOf(const QString& paragraph) {
  std::vector<Word> words;
  static const QRegularExpression kWord(QStringLiteral("( *)([^ ]+)"));
  for (auto it = kWord.globalMatch(paragraph); it.hasNext();) {
    const auto match = it.next();
    words.push_back({match.captured(1), match.captured(2)});
  }
  return words;
}

}  // namespace

QStringList BreakAtBlanks(const QString& text, const QFontMetrics& metrics, int width) {
  QStringList lines;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    QString line;
    bool first = true;
    for (const Word& word : WordsOf(paragraph)) {
      const QString longer = first ? word.blanks + word.text : line + word.blanks + word.text;
      if (!first && metrics.horizontalAdvance(longer) > width) {
        lines << line;
        line = word.text;
      } else {
        line = longer;
      }
      first = false;
    }
    lines << line;
  }
  return lines;
}

DesignLabel::DesignLabel(const QString& text, bool wraps, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setWordWrap(wraps);
}

void DesignLabel::Place(const QRect& designedBox) {
  box_ = designedBox;
  Fit();
}

void DesignLabel::SetFittedText(const QString& text) {
  setText(text);
  Fit();
  NameControl();
}

void DesignLabel::Name(QWidget* control) {
  setBuddy(control);
  NameControl();
}

void DesignLabel::Describe(QWidget* control) {
  described_ = control;
  NameControl();
}

void DesignLabel::NameControl() {
  if (described_) described_->setAccessibleDescription(text());
  QWidget* control = buddy();
  if (!control) return;
  // The caption without its accelerator mark, as a screen reader should say it.
  QString name = text();
  name.replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1"));
  control->setAccessibleName(name);
  if (QWidget* focused = control->focusProxy()) focused->setAccessibleName(name);
}

void DesignLabel::Fit() {
  // Labels size themselves to their text, as designed labels do: one that wraps grows
  // downwards within its width (wider only for a word longer than the width), any other
  // grows to the right (and down to one line of its font); neither shrinks below its
  // designed box, so a longer translation is never cut off.
  QSize size = box_.size();
  size.setWidth(std::max(size.width(), NeededWidth()));
  const int needed = wordWrap() ? heightForWidth(size.width()) : QFontMetrics(font()).height();
  size.setHeight(std::max(size.height(), needed));
  setGeometry(QRect(box_.topLeft(), size));
}

int DesignLabel::NeededWidth() const {
  const QFontMetrics metrics(font());
  if (!wordWrap()) return metrics.horizontalAdvance(text()) + 1;
  int widest = 0;
  for (const QString& word : text().split(QRegularExpression(QStringLiteral("[ \n]+"))))
    widest = std::max(widest, metrics.horizontalAdvance(word) + 1);
  return widest;
}

int DesignLabel::heightForWidth(int width) const {
  if (!wordWrap()) return QLabel::heightForWidth(width);
  const QFontMetrics metrics(font());
  const auto lines = BreakAtBlanks(text(), metrics, width);
  return static_cast<int>(lines.size()) * metrics.height();
}

void DesignLabel::paintEvent(QPaintEvent* event) {
  if (!wordWrap()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(palette().color(foregroundRole()));
  const QFontMetrics metrics(font());
  int top = 0;
  for (const QString& line : BreakAtBlanks(text(), metrics, width())) {
    painter.drawText(QPoint(0, top + metrics.ascent()), line);
    top += metrics.height();
  }
}

}  // namespace setup
