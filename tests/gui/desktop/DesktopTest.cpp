// The window on a real X display (Xvfb), with the toolkit's X11 platform, its default
// GLib event dispatcher (or the plain one, QT_NO_GLIB=1) and the desktop's platform theme
// that QT_QPA_PLATFORMTHEME names (gnome, gtk3, or none), driven by input that comes
// through the X server as a user's does, not by events handed to the toolkit:
// - during a download from a server that trickles, a click on Cancel asks its
//   question, Return answers No, a click on Yes ends the download at once, removes its
//   partial file and shows the Abort page; the close box ends it too;
// - Return presses Next from every control that is not a button of its own (a radio
//   button, the check box, the drive list, a field), whatever the theme;
// - every caption reads on every page, in the theme's palette and in a dark one.
#include <gtest/gtest.h>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformtheme.h>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>
#include <typeinfo>

#include "app/SetupWindow_posix.h"
#include "gui/desktop/RealInput.h"
#include "gui/window/Readability.h"
#include "gui/window/ScriptedServer.h"
#include "platform/qt/WindowFonts_posix.h"
#include "support/ChildProcess.h"
#include "support/QtTestSupport.h"
#include "wizard/FormDesign.h"

namespace setup {
namespace {

QApplication* desktopApplication = nullptr;

// The application on the virtual display, made once and ended before the display is.
class Desktop final : public ::testing::Environment {
 public:
  void TearDown() override {
    delete desktopApplication;
    desktopApplication = nullptr;
  }
};
[[maybe_unused]] ::testing::Environment* const desktopEnvironment =
    ::testing::AddGlobalTestEnvironment(new Desktop);

bool OnDesktop() {
  if (desktopApplication) return true;
  if (test::VirtualDisplay().empty()) return false;
  qputenv("QT_QPA_PLATFORM", "xcb");
  static int argc = 1;
  static char name[] = "desktop_tests";
  static char* argv[] = {name, nullptr};
  desktopApplication = new QApplication(argc, argv);
  return true;
}

// The theme this run asked for, as its class is named.
std::string ExpectedTheme() {
  const QByteArray asked = qgetenv("QT_QPA_PLATFORMTHEME");
  if (asked == "gtk3") return "QGtk3Theme";
  if (asked == "gnome") return "QGnomeTheme";
  return "QGenericUnixTheme";
}

std::string RunName() {
  std::string name = qEnvironmentVariable("QT_QPA_PLATFORMTHEME", "generic").toStdString();
  if (const QByteArray gtk = qgetenv("GTK_THEME"); !gtk.isEmpty()) name += "-" + gtk.toStdString();
  std::replace(name.begin(), name.end(), ':', '-');
  return name;
}

// Answers the first GET with a long body at one byte every few milliseconds: a server
// that is slow, not silent; every later request gets 404.
class TricklingServer {
 public:
  // Half a minute at this pace: long enough for every test to act in the middle of it.
  static constexpr std::size_t kSize = 6000;

  std::string BaseUrl() const { return server_.BaseUrl(); }
  std::size_t Sent() const { return sent_; }

 private:
  void AnswerFirst(int fd) {
    test::ScriptedServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kSize) +
                                       "\r\nConnection: close\r\n\r\n");
    while (!server_.Stopping() && sent_ < kSize && test::ScriptedServer::Send(fd, "e")) {
      ++sent_;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  std::atomic<std::size_t> sent_{0};
  test::ScriptedServer server_{
      [this](int fd) { AnswerFirst(fd); }};  // last: its thread uses the rest
};

// The user, on a thread of their own: they act when they act, not when the window
// happens to be reading input. An action meant for the window during a download is
// given a moment after one of the download's passes over the window ended, while the
// download waits on the server and the window reads nothing, which is where a real
// click nearly always lands; the others at once.
class User {
 public:
  explicit User(test::RealInput& input) : input_(input), thread_([this] { Run(); }) {}
  ~User() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  // Called as each of the download's passes ends.
  void PassEnded() { ++passes_; }
  void Do(std::function<void(test::RealInput&)> action, bool betweenPasses) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      actions_.push_back({std::move(action), betweenPasses});
    }
    wake_.notify_all();
  }

 private:
  struct Action {
    std::function<void(test::RealInput&)> act;
    bool betweenPasses;
  };
  void Run() {
    for (;;) {
      Action action;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || !actions_.empty(); });
        if (stop_) return;
        action = std::move(actions_.front());
        actions_.pop_front();
      }
      if (action.betweenPasses) {
        const int seen = passes_;
        while (passes_ == seen && !stop_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      action.act(input_);
    }
  }

  test::RealInput& input_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Action> actions_;
  bool stop_ = false;
  std::atomic<int> passes_{0};
  std::thread thread_;
};

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnDesktop()) {
      if (qEnvironmentVariableIsSet("SETUP_CI")) FAIL() << "Xvfb could not start";
      GTEST_SKIP() << "no Xvfb";
    }
    input_ = std::make_unique<test::RealInput>();
    ASSERT_TRUE(input_->Connected()) << "no XTest on the virtual display";
    EXPECT_EQ(QGuiApplication::platformName(), "xcb");
    const char* dispatcher = QAbstractEventDispatcher::instance()->metaObject()->className();
    EXPECT_STREQ(dispatcher, qEnvironmentVariableIsSet("QT_NO_GLIB") ? "QXcbUnixEventDispatcher"
                                                                     : "QXcbGlibEventDispatcher");
    QPlatformTheme* theme = QGuiApplicationPrivate::platformTheme();
    ASSERT_NE(theme, nullptr);
    EXPECT_NE(std::string(typeid(*theme).name()).find(ExpectedTheme()), std::string::npos)
        << typeid(*theme).name();
    prefix_ = std::make_unique<test::TempDir>();
    test::MakePrefix(prefix_->Path());
    files_ = std::make_unique<FileSystem>(prefix_->Path());
  }

  // A window of its own translation platform, which starts in Dutch.
  void Open(const std::string& baseUrl) {
    window_.reset();
    translation_ = std::make_unique<TranslationPlatform>(SETUP_BINARY_DIR "/app");
    SetTranslationIgnoreRules(translation_->Translator());
    window_ = std::make_unique<SetupWindow>(
        *files_, *translation_, BuildConfiguration{{baseUrl, std::string(64, '0')}, ""});
    view().show();
    view().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view()));
  }
  QtWizardView& view() { return QtView(*window_); }
  QPoint Middle(QWidget* w) { return w->mapToGlobal(w->rect().center()); }
  std::filesystem::path Engine() const {
    return prefix_->Path() / "drive_c" / "KORVANEMAIN" / "DelZip179.dll";
  }

  // Walks to the proxy page and presses Next, which downloads the engine from the
  // trickling server; while it trickles, desktop is called every 10 ms (inside the
  // download's passes and inside any box it opened) until it returns true, once it has
  // given the last input it gives. A box that asks nothing (the download's end, had no
  // input arrived) is closed, and fails the test.
  void DownloadWhile(const std::function<bool()>& desktop) {
    Open(server_.BaseUrl());
    for (int page = kStart; page <= kProxySettings; ++page)
      QTest::mouseClick(view().Control(control::kNext), Qt::LeftButton);
    ASSERT_EQ(view().PageIndex(), kProxySettings);
    user_ = std::make_unique<User>(*input_);
    auto pass = window_->Http().OnWaiting;
    window_->Http().OnWaiting = [this, pass](TIdHTTP& sender) {
      struct Ended {
        User& user;
        ~Ended() { user.PassEnded(); }
      } ended{*user_};
      pass(sender);
    };
    bool done = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box && box->isVisible() && !box->button(QMessageBox::Yes)) {
        ADD_FAILURE() << "box: " << box->text().toStdString();
        box->close();
        return;
      }
      if (!done && server_.Sent() > 0) done = desktop();
    });
    timer.start();
    QTest::mouseClick(view().Control(control::kNext), Qt::LeftButton);
    timer.stop();
    user_.reset();
    EXPECT_TRUE(done);
  }

  // During the download, the user clicks Cancel; once the question shows, answer gives
  // the user's answer, and then afterwards (when given) is called on every tick until
  // it returns true, once it has given the last input.
  void CancelDuringTheDownload(const std::function<void(QMessageBox&)>& answer,
                               const std::function<bool()>& afterwards) {
    enum { kClickCancel, kWaitForQuestion, kAfterwards } stage = kClickCancel;
    DownloadWhile([&] {
      switch (stage) {
        case kClickCancel:
          user_->Do([at = Middle(view().Control(control::kCancel))](
                        test::RealInput& input) { input.Click(at); },
                    true);
          stage = kWaitForQuestion;
          return false;
        case kWaitForQuestion:
          if (QMessageBox* box = Question()) {
            answer(*box);
            stage = kAfterwards;
            return !afterwards;
          }
          return false;
        case kAfterwards:
          return afterwards();
      }
      return false;
    });
  }

  // The question box once it shows on the display and has the keyboard, or nullptr.
  static QMessageBox* Question() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    const bool shown = box && box->isVisible() && box->windowHandle() &&
                       box->windowHandle()->isExposed() && box->isActiveWindow();
    return shown ? box : nullptr;
  }

  std::unique_ptr<test::RealInput> input_;
  std::unique_ptr<User> user_;  // during a download
  std::unique_ptr<test::TempDir> prefix_;
  std::unique_ptr<FileSystem> files_;
  std::unique_ptr<TranslationPlatform> translation_;
  TricklingServer server_;
  std::unique_ptr<SetupWindow> window_;
};

// A real click on Cancel while the server trickles: the question, No preselected; a
// real click on Yes ends the download at once, removes its partial file and shows the
// Abort page.
TEST_F(DesktopTest, CancelClickedDuringATricklingDownloadEndsItOnYes) {
  QString title, preselected;
  QElapsedTimer sinceYes;
  CancelDuringTheDownload(
      [&](QMessageBox& box) {
        title = box.windowTitle();
        preselected = box.defaultButton() ? box.defaultButton()->text() : QString();
        user_->Do([at = Middle(box.button(QMessageBox::Yes))](
                      test::RealInput& input) { input.Click(at); },
                  false);
        sinceYes.start();
      },
      nullptr);
  const qint64 afterYes = sinceYes.isValid() ? sinceYes.elapsed() : -1;
  std::cout << "download ended " << afterYes << " ms after Yes, " << server_.Sent() << " of "
            << TricklingServer::kSize << " bytes sent\n";
  EXPECT_EQ(title, "WAARSCHUWING");
  EXPECT_EQ(preselected, "&Nee");
  EXPECT_LT(server_.Sent(), TricklingServer::kSize);
  EXPECT_FALSE(std::filesystem::exists(Engine()));
  EXPECT_FALSE(view().WasClosed());
  EXPECT_EQ(view().PageIndex(), kAbort);
  EXPECT_EQ(view().Front(), FrontButton::Finish);
  EXPECT_FALSE(view().CancelVisible());
}

// Return in the question answers No, the preselected answer: the download goes on.
// Then the close box, clicked while the server still trickles, ends it at once.
TEST_F(DesktopTest, ReturnInTheCancelQuestionAnswersNoAndTheCloseBoxEndsTheDownload) {
  bool wentOn = false;
  std::size_t sentAtNo = 0;
  CancelDuringTheDownload(
      [&](QMessageBox&) { user_->Do([](test::RealInput& input) { input.Key("Return"); }, false); },
      [&] {
        if (Question()) return false;
        if (sentAtNo == 0) sentAtNo = server_.Sent();
        // The download goes on past the answer before the close box is clicked.
        if (server_.Sent() < sentAtNo + 20) return false;
        wentOn = view().PageIndex() == kInstallMain && !view().WasClosed();
        user_->Do([window = view().winId()](test::RealInput& input) { input.AskToClose(window); },
                  true);
        return true;
      });
  EXPECT_TRUE(wentOn);
  EXPECT_TRUE(view().WasClosed());
  EXPECT_LT(server_.Sent(), TricklingServer::kSize);
  EXPECT_FALSE(std::filesystem::exists(Engine()));
}

// Return typed while a radio button or the check box has the focus presses Next, and
// leaves the control as it was, under the theme of this run.
TEST_F(DesktopTest, ReturnPressesNextFromAFocusedRadioButtonOrCheckBox) {
  Open("http://127.0.0.1:" + std::to_string(test::RefusingPort()) + "/catalogus/korvane/");
  auto* dutch = qobject_cast<QAbstractButton*>(view().Control(control::kDutch));
  dutch->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dutch->hasFocus(); }));
  input_->Key("Return");
  EXPECT_TRUE(QTest::qWaitFor([&] { return view().PageIndex() == kStart; }));
  EXPECT_TRUE(dutch->isChecked());

  QTest::mouseClick(view().Control(control::kNext), Qt::LeftButton);
  QTest::mouseClick(view().Control(control::kNext), Qt::LeftButton);
  ASSERT_EQ(view().PageIndex(), kProxySettings);
  // Next here would start the installation; it is only counted.
  int nextPressed = 0;
  view().OnClick(control::kNext, [&] { ++nextPressed; });
  auto* proxy = qobject_cast<QAbstractButton*>(view().Control(control::kUseProxy));
  const bool checked = proxy->isChecked();
  proxy->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return proxy->hasFocus(); }));
  input_->Key("Return");
  EXPECT_TRUE(QTest::qWaitFor([&] { return nextPressed == 1; }));
  EXPECT_EQ(proxy->isChecked(), checked);
  // Space still chooses it.
  input_->Key("space");
  EXPECT_TRUE(QTest::qWaitFor([&] { return proxy->isChecked() != checked; }));
  EXPECT_EQ(nextPressed, 1);
}

// Every control of every page that is not a button of its own (a field, a list, a radio
// button, the check box) leaves Return to the window, which presses Next; a chosen or
// checked control stays as it was. Next is only counted here.
TEST_F(DesktopTest, ReturnPressesNextFromEveryControlOfEveryPage) {
  Open("http://127.0.0.1:" + std::to_string(test::RefusingPort()) + "/catalogus/korvane/");
  int nextPressed = 0;
  view().OnClick(control::kNext, [&] { ++nextPressed; });
  auto* pages = qobject_cast<QStackedWidget*>(view().Control(control::kPages));
  int tried = 0;
  for (int page = 0; page < view().PageCount(); ++page) {
    view().ShowPage(page);
    for (QWidget* w : pages->widget(page)->findChildren<QWidget*>()) {
      auto* button = qobject_cast<QAbstractButton*>(w);
      const bool ownButton =
          button && !qobject_cast<QRadioButton*>(w) && !qobject_cast<QCheckBox*>(w);
      if (ownButton || !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) ||
          w->focusProxy())
        continue;
      SCOPED_TRACE("page " + std::to_string(page) + " " + w->objectName().toStdString());
      const bool checked = button && button->isChecked();
      w->setFocus(Qt::TabFocusReason);
      ASSERT_TRUE(QTest::qWaitFor([&] { return w->hasFocus(); }));
      const int before = nextPressed;
      input_->Key("Return");
      EXPECT_TRUE(QTest::qWaitFor([&] { return nextPressed == before + 1; }));
      if (button) {
        EXPECT_EQ(button->isChecked(), checked);
      }
      ++tried;
    }
  }
  EXPECT_GE(tried, 7);  // the radio buttons, the drive list, the check box, the data field
}

// Every page, in both languages and with both fonts, in the theme's own palette and in
// a dark one: every caption reads, the front button's measured on its own pixels.
TEST_F(DesktopTest, EveryCaptionReadsInTheThemesPaletteAndADarkOne) {
  const QPalette before = QApplication::palette();
  for (const bool dark : {false, true}) {
    if (dark) QApplication::setPalette(test::DarkPalette());
    for (const bool fallback : {false, true}) {
      UseFallbackWindowFont(fallback);
      for (const bool french : {false, true}) {
        const std::string run = std::string(dark ? "dark" : "palette") + "/" +
                                (fallback ? "fallback" : "tahoma") + "/" + (french ? "fr" : "nl");
        SCOPED_TRACE(run);
        Open("http://127.0.0.1:" + std::to_string(test::RefusingPort()) + "/catalogus/korvane/");
        if (french) test::ChooseFrench(view());
        std::vector<std::string> figures;
        const QString folder =
            QString::fromStdString(SETUP_BINARY_DIR "/pages/desktop/" + RunName() + "/" + run);
        EXPECT_EQ(test::UnreadableTextsOnEveryPage(view(), folder, figures),
                  std::vector<std::string>{});
        for (const std::string& figure : figures)
          std::cout << RunName() << " " << run << " front button " << figure << "\n";
      }
    }
  }
  window_.reset();
  UseFallbackWindowFont(false);
  QApplication::setPalette(before);
}

}  // namespace
}  // namespace setup
