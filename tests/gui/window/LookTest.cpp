// How the window's texts look: headings in a bold that is really heavier than the body
// text, and wrapped labels that break their lines at blanks only.
#include <gtest/gtest.h>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <filesystem>

#include "platform/qt/DesignLabel_posix.h"
#include "platform/qt/WindowFonts_posix.h"
#include "support/QtTestSupport.h"
#include "support/TempDir.h"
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

// Wine's fonts are looked for where Wine itself is: beside a wine on the PATH first (a
// WineHQ build in its own folder), then below the desktop's data folders.
TEST(LookTest, WinesFontFoldersFollowWine) {
  test::TempDir root;
  const auto own = root.Path() / "opt" / "wine-own";
  std::filesystem::create_directories(own / "bin");
  std::filesystem::create_directories(own / "share" / "wine" / "fonts");
  std::filesystem::create_directories(root.Path() / "data" / "wine" / "fonts");
  test::WriteFile(own / "bin" / "wine", "#!/bin/sh\n");
  const QByteArray path = qgetenv("PATH");
  const QByteArray data = qgetenv("XDG_DATA_DIRS");
  qputenv("PATH", QByteArray::fromStdString((own / "bin").string()) + ":" + path);
  qputenv("XDG_DATA_DIRS", QByteArray::fromStdString((root.Path() / "data").string()));
  const QStringList folders = WineFontFolders();
  qputenv("PATH", path);
  qputenv("XDG_DATA_DIRS", data);
  ASSERT_GE(folders.size(), 2);
  EXPECT_EQ(folders[0].toStdString(), (own / "share" / "wine" / "fonts").string());
  EXPECT_TRUE(
      folders.contains(QString::fromStdString((root.Path() / "data" / "wine" / "fonts").string())));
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

}  // namespace
}  // namespace setup
