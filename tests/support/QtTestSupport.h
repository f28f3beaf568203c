// Qt for tests that drive real widgets offscreen: one application object for the test
// program, a throwaway Wine-style prefix, and answers for modal message boxes.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <functional>
#include <vector>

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

namespace setup::test {

// Watches for modal message boxes while a test drives the window: records each one and
// answers it from a queue (OK, or No when the box has no OK, once the queue is empty).
class MessageBoxWatcher {
 public:
  struct Seen {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    bool onTop;
    QStringList buttons;
    QString preselected;  // the text of the button Enter presses
  };

  MessageBoxWatcher() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }

  std::deque<QMessageBox::StandardButton> answers;
  std::vector<Seen> seen;

 private:
  void Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || box->property("answered").toBool()) return;
    box->setProperty("answered", true);
    QStringList buttons;
    for (QAbstractButton* button : box->buttons()) buttons << button->text();
    seen.push_back({box->windowTitle(), box->text(), box->icon(),
                    (box->windowFlags() & Qt::WindowStaysOnTopHint) != 0, buttons,
                    box->defaultButton() ? box->defaultButton()->text() : QString()});
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    } else if (!box->button(QMessageBox::Ok)) {
      answer = QMessageBox::No;
    }
    QTimer::singleShot(0, box, [box, answer] { box->button(answer)->click(); });
  }

  QTimer timer_;
};

}  // namespace setup::test
