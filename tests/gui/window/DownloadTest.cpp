// The window during a download from a loopback server that sends half the file and
// then nothing until the test lets it go: the window keeps drawing and answering, and
// Cancel and the close box act as during an extraction, ending the download at once.
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>
#include <QAccessible>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "app/SetupWindow_posix.h"
#include "gui/window/ScriptedServer.h"
#include "platform/base/Exception.h"
#include "platform/files/FileStream.h"
#include "support/QtTestSupport.h"
#include "wizard/FormDesign.h"

namespace setup {
namespace {

using Async = QWindowSystemInterface::AsynchronousDelivery;

// Answers the first GET with the body's first half, holds the second half back until
// Release(), and every later request with 404.
class HeldDownload {
 public:
  explicit HeldDownload(std::string body) : body_(std::move(body)) {}

  std::string BaseUrl() const { return server_.BaseUrl(); }
  bool Holding() const { return holding_; }
  void Release() { release_ = true; }

 private:
  void AnswerFirst(int fd) {
    const std::size_t half = body_.size() / 2;
    test::ScriptedServer::Send(
        fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body_.size()) +
                "\r\nConnection: close\r\n\r\n" + body_.substr(0, half));
    holding_ = true;
    while (!release_ && !server_.Stopping())
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    holding_ = false;
    test::ScriptedServer::Send(fd, body_.substr(half));
  }

  std::string body_;
  std::atomic<bool> holding_{false};
  std::atomic<bool> release_{false};
  test::ScriptedServer server_{
      [this](int fd) { AnswerFirst(fd); }};  // last: its thread uses the rest
};

// Counts the paint events a widget receives, and the expose events of its window.
class PaintCounter final : public QObject {
 public:
  int paints = 0;
  int exposes = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    if (event->type() == QEvent::Expose) ++exposes;
    return false;
  }
};

class DownloadTest : public ::testing::Test {
 protected:
  void Open(const std::string& digest = std::string(64, '0')) {
    window_ = std::make_unique<SetupWindow>(files_, translation_,
                                            BuildConfiguration{{server_.BaseUrl(), digest}, ""});
    view().show();
    view().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view()));
    view().Control(control::kProgressBar)->installEventFilter(&bar_);
    Window()->installEventFilter(&window_events_);
  }
  QtWizardView& view() { return QtView(*window_); }
  QWindow* Window() { return view().windowHandle(); }

  // What the desktop sends while the download holds, queued as the platform queues it:
  // the window uncovered, then a click on Cancel or a request to close.
  enum class Then { ClickCancel, Close, Both };
  void QueueTheDesktopsEvents(Then then) {
    QWindowSystemInterface::handleExposeEvent<Async>(Window(), QRegion(view().rect()));
    if (then != Then::Close) {
      QWidget* cancel = view().Control(control::kCancel);
      const QPointF at = cancel->mapTo(&view(), cancel->rect().center());
      const QPointF global = view().mapToGlobal(at);
      QWindowSystemInterface::handleMouseEvent<Async>(Window(), at, global, Qt::LeftButton,
                                                      Qt::LeftButton, QEvent::MouseButtonPress);
      QWindowSystemInterface::handleMouseEvent<Async>(Window(), at, global, Qt::NoButton,
                                                      Qt::LeftButton, QEvent::MouseButtonRelease);
    }
    if (then != Then::ClickCancel) QWindowSystemInterface::handleCloseEvent<Async>(Window());
  }
  void Download() {
    TFileStream file(files_, "C:\\DelZip179.dll");
    window_->Http().Get(server_.BaseUrl() + "DelZip179.dll", file);
  }

  // Runs download while a timer, every 10 ms, calls whileHeld as long as the server holds
  // back the second half; whileHeld returns true to let the server go on.
  void WhileHeld(const std::function<bool()>& whileHeld, const std::function<void()>& download) {
    bool released = false;
    QTimer desktop;
    desktop.setInterval(10);
    QObject::connect(&desktop, &QTimer::timeout, [&] {
      if (released || !server_.Holding() || !whileHeld()) return;
      released = true;
      server_.Release();
    });
    desktop.start();
    download();
    desktop.stop();
    EXPECT_TRUE(released);
  }

  // Closes the window while the server holds back and expects the download to end
  // there, unfinished.
  void CloseWhileHeld(bool handedOver) {
    Open();
    view().ShowPage(kInstallMain);
    view().SetCursor(Cursor::HourGlass);
    bool asked = false;
    QTimer desktop;
    desktop.setInterval(10);
    QObject::connect(&desktop, &QTimer::timeout, [&] {
      if (asked || !server_.Holding()) return;
      asked = true;
      if (handedOver)
        view().close();
      else
        QueueTheDesktopsEvents(Then::Close);
    });
    desktop.start();
    EXPECT_THROW(Download(), EAbort);
    desktop.stop();
    EXPECT_TRUE(server_.Holding());
    EXPECT_TRUE(view().WasClosed());
    EXPECT_TRUE(boxes_.seen.empty());
    view().SetCursor(Cursor::Default);
  }

  bool application_ = (test::Application(), true);
  test::MessageBoxWatcher boxes_;
  test::TempDir prefix_;
  FileSystem files_{(test::MakePrefix(prefix_.Path()), prefix_.Path())};
  TranslationPlatform translation_{SETUP_BINARY_DIR "/app"};
  HeldDownload server_{std::string(64 * 1024, 'e')};
  PaintCounter bar_;
  PaintCounter window_events_;
  std::unique_ptr<SetupWindow> window_;
};

// Next on the proxy page fetches the engine. While the server holds back its second
// half, the progress bar draws the first half, the window takes the desktop's expose,
// and a click on Cancel asks its question; No lets the download go on.
TEST_F(DownloadTest, TheWindowPaintsAndAsksOnCancelWhileTheServerHoldsBack) {
  Open();
  for (int page = kStart; page <= kProxySettings; ++page)
    QTest::mouseClick(view().Control(control::kNext), Qt::LeftButton);
  ASSERT_EQ(view().PageIndex(), kProxySettings);

  int barPaints = -1;
  int exposes = -1;
  WhileHeld(
      [&] {
        if (barPaints < 0) {
          barPaints = bar_.paints;
          exposes = window_events_.exposes;
          QueueTheDesktopsEvents(Then::ClickCancel);
          view().Control(control::kProgressBar)->update();
          return false;
        }
        if (bar_.paints == barPaints || window_events_.exposes == exposes || boxes_.seen.empty())
          return false;
        EXPECT_EQ(view().PageIndex(), kInstallMain);
        // The busy cursor over every window of the program, not just one control, so
        // that a click anywhere visibly waits.
        EXPECT_TRUE(QApplication::overrideCursor() &&
                    QApplication::overrideCursor()->shape() == Qt::WaitCursor);
        EXPECT_EQ(boxes_.seen[0].title, "WAARSCHUWING");
        EXPECT_FALSE(view().WasClosed());
        return true;
      },
      [&] { QTest::mouseClick(view().Control(control::kNext), Qt::LeftButton); });

  // The step ran to its end: the engine did not match, so the abort path showed its box.
  ASSERT_EQ(boxes_.seen.size(), 2u);
  EXPECT_EQ(boxes_.seen[1].title, "Setup");
  EXPECT_EQ(boxes_.seen[1].text, "De gedownloade uitpakmodule is niet de verwachte.");
  EXPECT_EQ(view().PageIndex(), kAbort);
}

// Assistive technology asks the window from outside, through calls queued to the
// window's thread as the desktop's accessibility bus hands them over. While the server
// holds back, such a call is answered, with the bar's value as the download has left it.
TEST_F(DownloadTest, AccessibilityIsAnsweredWhileTheServerHoldsBack) {
  Open();
  view().ShowPage(kInstallMain);
  window_->Http().OnWorkBegin = [this](TIdHTTP&, TWorkMode, std::int64_t max) {
    view().SetProgressMax(max);
  };
  window_->Http().OnWork = [this](TIdHTTP&, TWorkMode, std::int64_t count) {
    view().SetProgressPosition(count);
  };
  bool asked = false;
  QString answer;
  WhileHeld(
      [&] {
        if (!asked) {
          asked = true;
          QMetaObject::invokeMethod(
              &view(),
              [&] {
                answer =
                    QAccessible::queryAccessibleInterface(view().Control(control::kProgressBar))
                        ->text(QAccessible::Value);
              },
              Qt::QueuedConnection);
        }
        return !answer.isEmpty();
      },
      [&] { Download(); });
  EXPECT_EQ(answer, "50%");
}

// A screen reader asks in a conversation of small calls, each sent from its own thread
// once the last was answered. While the server holds back, the whole conversation is
// answered within a few of the window's passes, not at one call per pass.
TEST_F(DownloadTest, AScreenReadersConversationIsAnsweredWithinAFewPasses) {
  Open();
  view().ShowPage(kInstallMain);
  int passes = 0;
  auto pass = window_->Http().OnWaiting;
  window_->Http().OnWaiting = [&](TIdHTTP& sender) {
    ++passes;
    pass(sender);
  };
  constexpr int kCalls = 20;
  std::atomic<int> answered{0};
  std::thread reader;
  int passesAtStart = -1;
  int passesAtEnd = -1;
  WhileHeld(
      [&] {
        if (passesAtStart < 0) {
          passesAtStart = passes;
          reader = std::thread([&] {
            for (int call = 0; call < kCalls; ++call) {
              std::promise<void> done;
              QMetaObject::invokeMethod(
                  &view(),
                  [&] {
                    QAccessible::queryAccessibleInterface(view().Control(control::kProgressBar))
                        ->text(QAccessible::Name);
                    ++answered;
                    done.set_value();
                  },
                  Qt::QueuedConnection);
              done.get_future().wait();
            }
          });
        }
        if (answered < kCalls) return false;
        passesAtEnd = passes;
        return true;
      },
      [&] { Download(); });
  reader.join();
  EXPECT_EQ(answered, kCalls);
  EXPECT_LE(passesAtEnd - passesAtStart, 3);
}

// Cancel confirmed while the server holds back: the download ends at once, its
// partial file is removed, and the Abort page shows, with no error box.
TEST_F(DownloadTest, CancelConfirmedDuringTheDownloadEndsItOnTheAbortPage) {
  Open();
  for (int page = kStart; page <= kProxySettings; ++page)
    QTest::mouseClick(view().Control(control::kNext), Qt::LeftButton);
  ASSERT_EQ(view().PageIndex(), kProxySettings);
  boxes_.answers = {QMessageBox::Yes};
  bool queued = false;
  QTimer desktop;
  desktop.setInterval(10);
  QObject::connect(&desktop, &QTimer::timeout, [&] {
    if (queued || !server_.Holding()) return;
    queued = true;
    QueueTheDesktopsEvents(Then::ClickCancel);
  });
  desktop.start();
  QTest::mouseClick(view().Control(control::kNext), Qt::LeftButton);
  desktop.stop();
  EXPECT_TRUE(server_.Holding());  // ended before the server sent the rest
  ASSERT_EQ(boxes_.seen.size(), 1u);
  EXPECT_EQ(boxes_.seen[0].title, "WAARSCHUWING");
  EXPECT_FALSE(view().WasClosed());
  EXPECT_EQ(view().PageIndex(), view().PageCount() - 1);
  EXPECT_EQ(view().Front(), FrontButton::Finish);
  EXPECT_FALSE(view().CancelVisible());
  EXPECT_FALSE(
      std::filesystem::exists(prefix_.Path() / "drive_c" / "KORVANEMAIN" / "DelZip179.dll"));
}

// The close box while the server holds back, whether the desktop queues the request or
// hands it over at once: the window closes and the download ends with it.
TEST_F(DownloadTest, TheCloseBoxEndsTheDownloadAtOnce) {
  CloseWhileHeld(false);
}

TEST_F(DownloadTest, ACloseHandedOverDuringTheDownloadEndsItAtOnce) {
  CloseWhileHeld(true);
}

}  // namespace
}  // namespace setup
