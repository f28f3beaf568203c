// Program entry: prepares the window and translation platforms, creates the one wizard
// window and runs the event loop until it closes.
#include <QApplication>

#include "app/Startup.h"
#include "app/TerminationSignals.h"
#include "platform/qt/WindowIcon.h"

int main(int argc, char* argv[]) {
  // Arguments are ignored: not even the toolkit gets to read them.
  int qtArgc = argc > 0 ? 1 : 0;
  QApplication application(qtArgc, argv);
  setup::TranslationPlatform translation(QCoreApplication::applicationDirPath().toStdString());

  QApplication::setApplicationName(QStringLiteral("Setup"));
  // Task bars find the menu entry's name and icon by it (Wayland asks for it by name).
  QGuiApplication::setDesktopFileName(QStringLiteral("korvane-setup"));
  QApplication::setWindowIcon(setup::SetupIcon());
  setup::SetTranslationIgnoreRules(translation.Translator());

  setup::FileSystem files(setup::FileSystem::DefaultPrefix());
  const setup::BuildConfiguration build = setup::CompiledConfiguration();
  const auto log = setup::OpenSetupLog(files, build);
  const setup::ScopedSetupLog logging(*log);
  setup::SetupWindow window(files, translation, build);
  const setup::TerminationSignals terminationSignals([&window] { window.View().close(); });
  window.View().show();
  QApplication::exec();
  return 0;
}
