#include "platform/qt/WindowFonts.h"

#include <QFile>
#include <QFontDatabase>

namespace setup {

// Only Wine's regular face is registered: its bold face draws regular-weight strokes
// at bold widths, which reads as thin, letter-spaced text. Without a bold face of the
// family, the font engine emboldens the regular outlines itself, keeping its metrics.
void RegisterWindowFonts() {
  static bool done = false;
  if (done) return;
  done = true;
  if (QFontDatabase::families().contains(QStringLiteral("Tahoma"))) return;
  const QString regular = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");
  if (QFile::exists(regular)) QFontDatabase::addApplicationFont(regular);
}

QFont WindowFont() {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  return font;
}

QFont HeadingFont() {
  QFont font = WindowFont();
  font.setPixelSize(13);
  font.setBold(true);
  return font;
}

}  // namespace setup
