#include "platform/qt/WindowFonts.h"

#include <QFile>
#include <QFontDatabase>

namespace setup {

void RegisterWindowFonts() {
  static bool done = false;
  if (done) return;
  done = true;
  if (QFontDatabase::families().contains(QStringLiteral("Tahoma"))) return;
  for (const char* file :
       {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"})
    if (QFile::exists(QString::fromLatin1(file)))
      QFontDatabase::addApplicationFont(QString::fromLatin1(file));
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
