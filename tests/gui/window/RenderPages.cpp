// Renders every page of the window to a PNG under the build folder (pages/nl), so that
// the window can be looked at without a display.
#include <gtest/gtest.h>
#include <QDir>
#include <QTest>

#include "app/SetupWindow.h"
#include "support/QtTestSupport.h"
#include "wizard/FormDesign.h"

namespace setup {
namespace {

class DesignTexts final : public LanguagePlatform {
 public:
  void UseLanguage(const std::string&) override {}
  void TranslateWindow() override {}
  void RetranslateWindow() override {}
};

class NoSteps final : public InstallationSteps {
 public:
  void InstallProgram(StepContext&) override {}
  bool InstallData(StepContext&) override { return true; }
};

TEST(RenderPages, EveryPageToPng) {
  test::Application();
  test::TempDir prefix;
  test::MakePrefix(prefix.Path(), {'c', 'd'});
  FileSystem files(prefix.Path());
  DesignTexts languages;
  NoSteps steps;
  SetupWindow window(files, languages, steps);
  window.View().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.View()));
  const QString folder = QStringLiteral(SETUP_BINARY_DIR "/pages/nl");
  QDir().mkpath(folder);
  const auto pages = MainFormDesign().PagesOf("Notebook1");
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

}  // namespace
}  // namespace setup
