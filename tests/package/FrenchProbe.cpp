// Loaded into a packaged Setup with LD_PRELOAD, so that the program under test is the
// one the package holds, unchanged: once the window is up it picks French, presses Next,
// writes the window's caption and the Next button's text to $SETUP_PROBE_OUT and closes
// the window.
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>

namespace {

QWidget* Wizard() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible() && window->findChild<QAbstractButton*>(QStringLiteral("btNEXT")))
      return window;
  return nullptr;
}

void Drive(int attemptsLeft) {
  QWidget* window = Wizard();
  if (!window) {
    if (attemptsLeft > 0)
      QTimer::singleShot(100, [attemptsLeft] { Drive(attemptsLeft - 1); });
    else
      QApplication::exit(3);
    return;
  }
  auto* french = window->findChild<QAbstractButton*>(QStringLiteral("rbFRANS"));
  auto* next = window->findChild<QAbstractButton*>(QStringLiteral("btNEXT"));
  if (!french) {
    QApplication::exit(4);
    return;
  }
  french->click();
  next->click();
  QFile out(qEnvironmentVariable("SETUP_PROBE_OUT"));
  if (out.open(QIODevice::WriteOnly))
    out.write(
        (window->windowTitle() + QLatin1Char('\n') + next->text() + QLatin1Char('\n')).toUtf8());
  window->close();
}

void StartProbe() {
  QTimer::singleShot(0, [] { Drive(100); });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartProbe)
