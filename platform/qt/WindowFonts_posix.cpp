#include "platform/qt/WindowFonts_posix.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QProcessEnvironment>
#include <QRawFont>
#include <optional>

namespace setup {
namespace {

const QString kTahoma = QStringLiteral("Tahoma");
constexpr int kBodyPixels = 11;
constexpr int kHeadingPixels = 13;

// Tahoma's widths of a sample of every letter and digit, at the design's two sizes
// (Wine's Tahoma; its bold is the regular face emboldened, as the window draws it).
const QString kSample =
    QStringLiteral("abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789");
constexpr int kTahomaBodySampleWidth = 380;
constexpr int kTahomaHeadingSampleWidth = 449;

// Sans-serif families for a window without Tahoma, best first: DejaVu Sans shares
// Tahoma's design family (the humanist sans-serifs of Verdana's line), only wider.
const QStringList kFallbacks = {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("Noto Sans"), QStringLiteral("FreeSans")};

QFont Sized(const QString& family, int pixels, bool bold, int stretch) {
  QFont font(family);
  font.setPixelSize(pixels);
  font.setBold(bold);
  if (stretch != 100) font.setStretch(stretch);
  return font;
}

// The widest stretch at which the family's sample is no wider than Tahoma's.
int MatchingStretch(const QString& family, int pixels, bool bold, int tahomaWidth) {
  for (int stretch = 100; stretch > 50; --stretch)
    if (QFontMetrics(Sized(family, pixels, bold, stretch)).horizontalAdvance(kSample) <=
        tahomaWidth)
      return stretch;
  return 50;
}

// Only the regular face of Wine's Tahoma is registered: its bold face draws regular-weight
// strokes at bold widths, which reads as thin, letter-spaced text. Without a bold face of
// the family, the font engine emboldens the regular outlines itself, keeping its metrics.
std::optional<QString> RegisterWinesTahoma() {
  for (const QString& folder : WineFontFolders()) {
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.TTF")},
                                             QDir::Files | QDir::Readable, QDir::Name)) {
      const QString file = dir.filePath(name);
      const QRawFont face(file, kBodyPixels);
      if (!face.isValid() || face.familyName() != kTahoma || face.weight() > QFont::Normal ||
          face.style() != QFont::StyleNormal)
        continue;
      const int id = QFontDatabase::addApplicationFont(file);
      if (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(kTahoma)) return file;
      if (id >= 0) QFontDatabase::removeApplicationFont(id);
    }
  }
  return std::nullopt;
}

WindowFontChoice Fallback() {
  WindowFontChoice choice;
  const QStringList installed = QFontDatabase::families();
  choice.family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  for (const QString& family : kFallbacks) {
    if (installed.contains(family)) {
      choice.family = family;
      break;
    }
  }
  choice.origin = WindowFontChoice::Origin::Fallback;
  choice.bodyStretch = MatchingStretch(choice.family, kBodyPixels, false, kTahomaBodySampleWidth);
  choice.headingStretch =
      MatchingStretch(choice.family, kHeadingPixels, true, kTahomaHeadingSampleWidth);
  return choice;
}

WindowFontChoice Find() {
  if (QFontDatabase::families().contains(kTahoma))
    return {kTahoma, WindowFontChoice::Origin::System, {}, 100, 100};
  if (auto file = RegisterWinesTahoma())
    return {kTahoma, WindowFontChoice::Origin::Wine, *file, 100, 100};
  return Fallback();
}

bool& FallbackForced() {
  static bool forced = false;
  return forced;
}

const WindowFontChoice& Current() {
  const WindowFontChoice& found = RegisterWindowFonts();
  if (!FallbackForced() || found.origin == WindowFontChoice::Origin::Fallback) return found;
  static const WindowFontChoice fallback = Fallback();
  return fallback;
}

}  // namespace

QStringList WineFontFolders() {
  QStringList folders;
  const auto add = [&](const QString& folder) {
    const QString clean = QDir::cleanPath(folder);
    if (!folders.contains(clean) && QFileInfo(clean).isDir()) folders << clean;
  };
  const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const QString& bin :
       environment.value(QStringLiteral("PATH")).split(u':', Qt::SkipEmptyParts)) {
    const QFileInfo wine(QDir(bin).filePath(QStringLiteral("wine")));
    if (!wine.exists()) continue;
    add(bin + QStringLiteral("/../share/wine/fonts"));
    add(QFileInfo(wine.canonicalFilePath()).path() + QStringLiteral("/../share/wine/fonts"));
  }
  QString dataDirs = environment.value(QStringLiteral("XDG_DATA_DIRS"));
  if (dataDirs.isEmpty()) dataDirs = QStringLiteral("/usr/local/share:/usr/share");
  for (const QString& data : dataDirs.split(u':', Qt::SkipEmptyParts))
    add(data + QStringLiteral("/wine/fonts"));
  for (const char* package : {"wine-stable", "wine-devel", "wine-staging"})
    add(QStringLiteral("/opt/%1/share/wine/fonts").arg(QLatin1String(package)));
  return folders;
}

const WindowFontChoice& RegisterWindowFonts() {
  static const WindowFontChoice choice = Find();
  return choice;
}

void UseFallbackWindowFont(bool fallback) {
  FallbackForced() = fallback;
}

QFont WindowFont() {
  const WindowFontChoice& choice = Current();
  return Sized(choice.family, kBodyPixels, false, choice.bodyStretch);
}

QFont HeadingFont() {
  const WindowFontChoice& choice = Current();
  return Sized(choice.family, kHeadingPixels, true, choice.headingStretch);
}

}  // namespace setup
