// Qt for tests that drive real widgets offscreen: one application object for the test
// program, a throwaway Wine-style prefix, and answers for modal message boxes.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "support/TempDir.h"

namespace setup::test {

inline QApplication& Application() {
  static int argc = 1;
  static char name[] = "tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

// A prefix with the given drives, each at <prefix>/drive_<letter>.
inline void MakePrefix(const std::filesystem::path& prefix,
                       std::initializer_list<char> letters = {'c'}) {
  std::filesystem::create_directories(prefix / "dosdevices");
  for (char letter : letters) {
    const std::string drive = std::string("drive_") + letter;
    std::filesystem::create_directories(prefix / drive);
    std::filesystem::create_directory_symlink(
        "../" + drive, prefix / "dosdevices" / (std::string(1, letter) + ":"));
  }
}

// Once a modal message box shows, lets inspect look at it and then presses button (or
// closes the box when button is NoButton).
inline void AnswerNextBox(std::function<void(QMessageBox&)> inspect,
                          QMessageBox::StandardButton button) {
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [=] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) {
      QTimer::singleShot(5, *poll);
      return;
    }
    if (inspect) inspect(*box);
    if (button == QMessageBox::NoButton)
      box->close();
    else
      box->button(button)->click();
  };
  QTimer::singleShot(0, *poll);
}

}  // namespace setup::test
