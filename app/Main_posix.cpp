// Program entry on Linux: the application at a scale that fits the screen, the
// translation platform, then the wizard window until it closes.
#include <QApplication>
#include <memory>
#include <string>

#include "app/SetupWindow_posix.h"
#include "platform/qt/TerminationSignals_posix.h"
#include "platform/qt/WindowIcon_posix.h"
#include "platform/qt/WindowScale_posix.h"
#include "wizard/FormDesign.h"

int main(int argc, char* argv[]) {
  // Arguments are ignored: not even the toolkit gets to read them.
  int qtArgc = argc > 0 ? 1 : 0;
  auto application = std::make_unique<QApplication>(qtArgc, argv);
  // The window has a fixed size: on a screen too small for it at the desktop's scale it
  // is shown smaller, down to one screen pixel for each designed pixel. Qt takes its
  // scale when the application starts, so the application starts again with it.
  const auto& form = setup::MainFormDesign().components.front();
  const double scale = setup::FittingScaleOnPrimaryScreen(QSize(form.width, form.height));
  if (scale < 1.0) {
    bool given = false;
    const double before = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&given);
    application.reset();
    qputenv("QT_SCALE_FACTOR",
            QByteArray::number((given && before > 0 ? before : 1.0) * scale, 'f', 3));
    application = std::make_unique<QApplication>(qtArgc, argv);
  }
  setup::TranslationPlatform translation(QCoreApplication::applicationDirPath().toStdString());

  QApplication::setApplicationName(QStringLiteral("Setup"));
  // Task bars find the menu entry's name and icon by it (Wayland asks for it by name).
  QGuiApplication::setDesktopFileName(QStringLiteral("korvane-setup"));
  QApplication::setWindowIcon(setup::SetupIcon());

  setup::FileSystem files(setup::FileSystem::DefaultPrefix());
  const setup::BuildConfiguration build = setup::CompiledConfiguration();
  const auto log = setup::OpenSetupLog(files, build);
  const setup::ScopedSetupLog logging(*log);
  if (scale < 1.0)
    setup::LogEvent("The window is scaled by " + std::to_string(scale) + " to fit the screen");
  setup::SetupWindow window(files, translation, build);
  setup::QtWizardView& view = setup::QtView(window);
  const setup::TerminationSignals terminationSignals([&view] { view.close(); });
  view.show();
  QApplication::exec();
  return 0;
}
