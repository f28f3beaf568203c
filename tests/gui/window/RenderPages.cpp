// Renders every page of the window, in Dutch and in French, to PNGs under the build
// folder (pages/nl, pages/fr), so that the window can be looked at without a display;
// checks on the way that every wrapped label is big enough for its lines.
#include <gtest/gtest.h>
#include <QDir>
#include <QTest>

#include "app/Startup.h"
#include "platform/qt/DesignLabel.h"
#include "support/QtTestSupport.h"
#include "wizard/FormDesign.h"

namespace setup {
namespace {

void RenderEveryPage(SetupWindow& window, const QString& folder) {
  QDir().mkpath(folder);
  const auto pages = MainFormDesign().PagesOf(MainFormDesign().Find(control::kPages)->name);
  for (int i = 0; i < static_cast<int>(pages.size()); ++i) {
    window.View().ShowPage(i);
    if (i == kInstallMain) window.View().SetProgressPosition(40);
    const QString file = QStringLiteral("%1/%2-%3.png")
                             .arg(folder)
                             .arg(i)
                             .arg(QString::fromUtf8(pages[i]->text.data(), pages[i]->text.size()));
    EXPECT_TRUE(window.View().grab().save(file)) << file.toStdString();
  }
}

// Every wrapped label is tall enough for the lines it breaks its text into.
void ExpectWrappedLabelsFit(SetupWindow& window) {
  for (const auto& c : MainFormDesign().components) {
    if (!c.wraps) continue;
    auto* label = dynamic_cast<DesignLabel*>(window.View().Control(c.id));
    ASSERT_NE(label, nullptr) << c.name;
    const QStringList lines = BreakAtBlanks(label->text(), label->fontMetrics(), label->width());
    EXPECT_GE(label->height(), lines.size() * label->fontMetrics().height()) << c.name;
    EXPECT_GE(label->width(), label->NeededWidth()) << c.name;
  }
}

TEST(RenderPages, EveryPageToPng) {
  test::Application();
  test::TempDir prefix;
  test::MakePrefix(prefix.Path(), {'c', 'd'});
  FileSystem files(prefix.Path());
  TranslationPlatform translation(SETUP_BINARY_DIR "/app");
  SetTranslationIgnoreRules(translation.Translator());
  SetupWindow window(files, translation, CompiledConfiguration());
  window.View().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.View()));
  RenderEveryPage(window, QStringLiteral(SETUP_BINARY_DIR "/pages/nl"));
  ExpectWrappedLabelsFit(window);
  window.View().ShowPage(kSelectTaal);
  QTest::mouseClick(window.View().Control(control::kFrench), Qt::LeftButton);
  QTest::mouseClick(window.View().Control(control::kNext), Qt::LeftButton);
  ASSERT_EQ(window.View().PageIndex(), kStart);
  RenderEveryPage(window, QStringLiteral(SETUP_BINARY_DIR "/pages/fr"));
  ExpectWrappedLabelsFit(window);
}

}  // namespace
}  // namespace setup
