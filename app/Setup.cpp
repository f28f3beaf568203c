// Program entry: prepares the platforms, creates the one wizard window and runs the
// event loop until it closes.
#include <QApplication>

#include "app/SetupWindow.h"
#include "platform/base/Exception.h"
#include "platform/base/Translate.h"

namespace {

// Until the translation platform is wired in, the window shows its design texts.
class DesignLanguage final : public setup::LanguagePlatform {
 public:
  void UseLanguage(const std::string&) override {}
  void TranslateWindow() override {}
  void RetranslateWindow() override {}
};

// Until the installation steps are wired in, each step says so on the Abort page.
class StepsNotInstalled final : public setup::InstallationSteps {
 public:
  void InstallProgram(setup::StepContext& context) override { Fail(context); }
  bool InstallData(setup::StepContext& context) override {
    Fail(context);
    return true;
  }

 private:
  static void Fail(setup::StepContext& context) {
    context.Guarded([] { throw setup::Exception("This build cannot install yet."); });
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  // Arguments are ignored: not even the toolkit gets to read them.
  int qtArgc = argc > 0 ? 1 : 0;
  QApplication application(qtArgc, argv);
  QApplication::setApplicationName(QStringLiteral("Setup"));

  const setup::FileSystem files(setup::FileSystem::DefaultPrefix());
  DesignLanguage languages;
  StepsNotInstalled steps;
  setup::SetupWindow window(files, languages, steps);
  window.View().show();
  QApplication::exec();
  return 0;
}
