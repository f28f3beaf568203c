// A newcomer's machine: no Wine prefix, or no Wine at all. Leaving the Start page asks
// before Wine makes anything, in the window's language, and every way that ends without
// a prefix says what to do and leaves the home folder as it was. Stand-ins for wine and
// wineboot on PATH play Wine's part; the real one is the end-to-end tests' business.
// The question box and the busy page are rendered to PNGs under the build folder.
#include <gtest/gtest.h>
#include <QDir>
#include <QProgressBar>
#include <QTest>
#include <optional>

#include "app/SetupWindow_posix.h"
#include "platform/log/SetupLog.h"
#include "support/QtTestSupport.h"
#include "wizard/FormDesign.h"

namespace fs = std::filesystem;

namespace setup {
namespace {

// Every path below root, relative to it.
std::vector<std::string> Tree(const fs::path& root) {
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    paths.push_back(entry.path().lexically_relative(root).string());
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

QString ShotFolder() {
  const QString folder = QStringLiteral(SETUP_BINARY_DIR "/pages/prefix");
  QDir().mkpath(folder);
  return folder;
}

class NoPrefix : public ::testing::Test {
 protected:
  NoPrefix() {
    fs::create_directories(home_);
    fs::create_directories(bin_);
    setenv("HOME", home_.c_str(), 1);
    setenv("PATH", bin_.c_str(), 1);
  }
  ~NoPrefix() override {
    window_.reset();
    savedHome_ ? setenv("HOME", savedHome_->c_str(), 1) : unsetenv("HOME");
    savedPath_ ? setenv("PATH", savedPath_->c_str(), 1) : unsetenv("PATH");
  }
  // A stand-in for a Wine program on PATH; it notes in the scratch folder that it ran.
  void Program(const std::string& name, const std::string& body = "") {
    const fs::path file = bin_ / name;
    test::WriteFile(file, "#!/bin/sh\necho \"$0 $*\" >>'" + (tmp_ / "ran").string() + "'\n" + body);
    fs::permissions(file, fs::perms::owner_all);
  }
  void Open() {
    files_.emplace(prefix_);
    window_ = std::make_unique<SetupWindow>(*files_, translation_, Unreachable());
    View().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&View()));
  }
  // From the language page (French when asked) to Next on the Start page.
  void LeaveStartPage(bool french) {
    if (french) QTest::mouseClick(View().Control(control::kFrench), Qt::LeftButton);
    QTest::mouseClick(View().Control(control::kNext), Qt::LeftButton);
    ASSERT_EQ(View().PageIndex(), kStart);
    QTest::mouseClick(View().Control(control::kNext), Qt::LeftButton);
  }
  static BuildConfiguration Unreachable() {
    return {{"http://127.0.0.1:9/catalogus/korvane/", ""}, "sleutel "};
  }
  QtWizardView& View() { return QtView(*window_); }
  bool Ran() const { return fs::exists(tmp_ / "ran"); }

  bool application_ = (test::Application(), true);
  std::optional<std::string> savedHome_ = Environment("HOME"), savedPath_ = Environment("PATH");
  test::TempDir tmp_;
  fs::path home_ = tmp_ / "home";
  fs::path bin_ = tmp_ / "bin";
  fs::path prefix_ = home_ / ".wine";
  TranslationPlatform translation_{SETUP_BINARY_DIR "/app"};
  std::optional<FileSystem> files_;
  std::unique_ptr<SetupWindow> window_;
  std::optional<test::MessageBoxWatcher> boxes_{std::in_place};
};

struct Language {
  const char* name;
  bool french;
  const char* question;  // how the question box begins
  const char* declined;  // how the box after No begins
  const char* noWine;    // how the box without wine begins
};
void PrintTo(const Language& language, std::ostream* out) {
  *out << language.name;
}

class NoPrefixIn : public NoPrefix, public ::testing::WithParamInterface<Language> {};

// The user answers No: a box says what to do, the Start page stays, and the prefix
// folder does not come into being.
TEST_P(NoPrefixIn, DecliningLeavesNoFolder) {
  Program("wine");
  const auto before = Tree(tmp_.Path());
  Open();
  boxes_.reset();  // the boxes are answered here, the question after it was rendered
  std::vector<QString> texts, titles;
  std::vector<QMessageBox::Icon> icons;
  auto seen = [&](QMessageBox& box) {
    texts.push_back(box.text());
    titles.push_back(box.windowTitle());
    icons.push_back(box.icon());
  };
  test::AnswerNextBox(
      [&](QMessageBox& question) {
        seen(question);
        question.grab().save(ShotFolder() + "/question-" + GetParam().name + ".png");
        test::AnswerNextBox(seen, QMessageBox::Ok);
      },
      QMessageBox::No);
  LeaveStartPage(GetParam().french);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(icons[0], QMessageBox::Question);
  EXPECT_TRUE(texts[0].startsWith(QString::fromUtf8(GetParam().question)))
      << texts[0].toStdString();
  EXPECT_EQ(titles[0], GetParam().french ? "AVERTISSEMENT" : "WAARSCHUWING");
  EXPECT_EQ(titles[1], "Setup");
  EXPECT_EQ(icons[1], QMessageBox::Critical);
  EXPECT_TRUE(texts[1].startsWith(QString::fromUtf8(GetParam().declined)))
      << texts[1].toStdString();
  EXPECT_TRUE(texts[1].contains("winecfg"));
  EXPECT_EQ(View().PageIndex(), kStart);
  EXPECT_EQ(View().Drive(), '\0');
  EXPECT_FALSE(fs::exists(prefix_));
  EXPECT_FALSE(Ran());
  EXPECT_EQ(Tree(tmp_.Path()), before);
}

// No wine on PATH: said at once, naming the package to install; no question, nothing run,
// nothing written.
TEST_P(NoPrefixIn, WithoutWineSaysWhatToInstall) {
  for (const bool prefixMade : {false, true}) {
    SCOPED_TRACE(prefixMade ? "a prefix from before" : "no prefix");
    if (prefixMade) test::MakePrefix(prefix_);
    boxes_->seen.clear();
    const auto before = Tree(tmp_.Path());
    Open();
    LeaveStartPage(GetParam().french);
    ASSERT_EQ(boxes_->seen.size(), 1u);
    EXPECT_EQ(boxes_->seen[0].title, "Setup");
    EXPECT_EQ(boxes_->seen[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes_->seen[0].text.startsWith(QString::fromUtf8(GetParam().noWine)))
        << boxes_->seen[0].text.toStdString();
    EXPECT_TRUE(boxes_->seen[0].text.contains("sudo apt install wine"));
    EXPECT_EQ(View().PageIndex(), kStart);
    EXPECT_EQ(Tree(tmp_.Path()), before);
    window_.reset();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Languages, NoPrefixIn,
    ::testing::Values(Language{"Dutch", false,
                               "Er is nog geen Windows-omgeving (Wine) op deze computer.\nWilt u",
                               "Zonder Windows-omgeving", "Wine is niet ge\xc3\xafnstalleerd."},
                      Language{"French", true, "Il n'y a pas encore d'environnement Windows",
                               "Sans environnement Windows", "Wine n'est pas install\xc3\xa9."}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Wine fails to make the prefix: while it works, the progress page shows a bar that
// moves without an end and the busy cursor; afterwards a box says what to do, the Start
// page is back, and what Wine left is gone.
TEST_F(NoPrefix, AFailingWinebootLeavesNoFolder) {
  // The stand-in's tools, and no real Wine program.
  for (const char* tool : {"mkdir", "sleep"})
    fs::create_symlink(fs::exists(fs::path("/usr/bin") / tool) ? fs::path("/usr/bin") / tool
                                                               : fs::path("/bin") / tool,
                       bin_ / tool);
  Program("wine");
  Program("wineboot",
          "mkdir -p \"$WINEPREFIX/dosdevices\"\n"
          "echo 'wine: could not save the registry: Permission denied'\nsleep 1\nexit 4\n");
  Open();
  struct Seen {
    int page = -1;
    int barMax = -1;
    bool busyCursor = false;
    bool nextEnabled = true;
  } during;
  QTimer sampler;
  sampler.setSingleShot(true);
  sampler.setInterval(500);
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    auto* bar = View().findChild<QProgressBar*>();
    during = {
        View().PageIndex(), bar ? bar->maximum() : -1,
        QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor,
        View().NextEnabled()};
    View().grab().save(ShotFolder() + "/busy.png");
  });
  boxes_->answers = {QMessageBox::Yes, QMessageBox::Ok};
  QTest::mouseClick(View().Control(control::kNext), Qt::LeftButton);
  ASSERT_EQ(View().PageIndex(), kStart);
  sampler.start();  // fires while Wine works
  QTest::mouseClick(View().Control(control::kNext), Qt::LeftButton);
  EXPECT_EQ(during.page, kInstallMain);
  EXPECT_EQ(during.barMax, 0);
  EXPECT_TRUE(during.busyCursor);
  EXPECT_FALSE(during.nextEnabled);
  ASSERT_EQ(boxes_->seen.size(), 2u);
  EXPECT_TRUE(boxes_->seen[1].text.startsWith("De Windows-omgeving kon niet aangemaakt worden."))
      << boxes_->seen[1].text.toStdString();
  // With the reason Wine gave.
  EXPECT_TRUE(boxes_->seen[1].text.endsWith(
      "Wine meldt:\nwine: could not save the registry: Permission denied"))
      << boxes_->seen[1].text.toStdString();
  EXPECT_EQ(View().PageIndex(), kStart);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(View().NextEnabled());
  EXPECT_GT(View().findChild<QProgressBar*>()->maximum(), 0);
  EXPECT_FALSE(fs::exists(prefix_));
  EXPECT_TRUE(Ran());
}

// The first run, stopped by the user while Wine works: the page says what Wine does, in
// the window's language; no box but the two questions shows; Cancel asks at once, and
// Yes ends Wine, removes the folder it began and shows Abort with Finish focused.
TEST_F(NoPrefix, CancelStopsWineAtOnce) {
  for (const char* tool : {"mkdir", "sleep"})
    fs::create_symlink(fs::exists(fs::path("/usr/bin") / tool) ? fs::path("/usr/bin") / tool
                                                               : fs::path("/bin") / tool,
                       bin_ / tool);
  Program("wine");
  Program("wineboot", "mkdir -p \"$WINEPREFIX/dosdevices\"\nsleep 300\n");
  Open();
  QString waiting;
  int windows = 0;
  // Once Wine works (the stand-in has started and no box is up), the user presses Cancel.
  QTimer canceller;
  canceller.setInterval(100);
  QObject::connect(&canceller, &QTimer::timeout, [&] {
    if (View().PageIndex() != kInstallMain || !Ran() || QApplication::activeModalWidget()) return;
    canceller.stop();
    waiting = View().Text(control::kProgressText).c_str();
    for (QWidget* w : QApplication::topLevelWidgets()) windows += w->isVisible() ? 1 : 0;
    View().grab().save(ShotFolder() + "/making.png");
    QTest::mouseClick(View().Control(control::kCancel), Qt::LeftButton);
  });
  boxes_->answers = {QMessageBox::Yes, QMessageBox::Yes};
  canceller.start();
  LeaveStartPage(true);  // returns once Wine has been stopped
  EXPECT_FALSE(canceller.isActive());
  EXPECT_EQ(waiting.toStdString(),
            "Wine cr\xc3\xa9"
            "e l'environnement Windows.");
  EXPECT_EQ(windows, 1);
  ASSERT_EQ(boxes_->seen.size(), 2u);
  EXPECT_TRUE(boxes_->seen[1].text.startsWith("L'installation"))
      << boxes_->seen[1].text.toStdString();
  EXPECT_EQ(View().PageIndex(), kAbort);
  EXPECT_EQ(View().Front(), FrontButton::Finish);
  EXPECT_FALSE(View().CancelVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(View().focusWidget(), View().Control(control::kFinish));
  EXPECT_FALSE(fs::exists(prefix_));
  EXPECT_EQ(View().Text(control::kProgressText),
            "Les composants sont en cours de t\xc3\xa9l\xc3\xa9"
            "chargement et d'installation");
}

// The keyboard alone: Return on the language and Start pages, Return on the question
// (Yes is its default), and the new prefix's drives are listed with the focus there.
TEST_F(NoPrefix, ReturnAnswersTheQuestionAndWineMakesThePrefix) {
  for (const char* tool : {"mkdir", "ln"})
    fs::create_symlink(fs::exists(fs::path("/usr/bin") / tool) ? fs::path("/usr/bin") / tool
                                                               : fs::path("/bin") / tool,
                       bin_ / tool);
  Program("wine");
  Program("wineboot",
          "mkdir -p \"$WINEPREFIX/drive_c\" \"$WINEPREFIX/dosdevices\"\n"
          "ln -s ../drive_c \"$WINEPREFIX/dosdevices/c:\"\n"
          "echo 'WINE REGISTRY Version 2' >\"$WINEPREFIX/system.reg\"\n"
          "echo 'WINE REGISTRY Version 2' >\"$WINEPREFIX/user.reg\"\n");
  Open();
  View().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&View()));
  boxes_.reset();
  bool asked = false;
  test::AnswerNextBox(
      [&](QMessageBox& question) {
        asked = true;
        QTest::keyClick(&question, Qt::Key_Return);
      },
      QMessageBox::NoButton);
  for (int page : {kStart, kLocatie}) {
    QTest::keyClick(View().focusWidget(), Qt::Key_Return);
    ASSERT_EQ(View().PageIndex(), page);
  }
  EXPECT_TRUE(asked);
  EXPECT_EQ(View().Drive(), 'C');
  QWidget* drives = View().Control(control::kInstallDrive);
  QWidget* focus = View().focusWidget();
  EXPECT_TRUE(focus == drives || drives->isAncestorOf(focus) ||
              focus == View().Control(control::kNext));
  QTest::keyClick(focus, Qt::Key_Return);
  EXPECT_EQ(View().PageIndex(), kProxySettings);
}

// The run that makes the prefix logs from its start: the log opens in the new prefix
// as soon as it exists and begins with what came before.
TEST_F(NoPrefix, TheLogOfTheFirstRunHoldsThePrefixsMaking) {
  for (const char* tool : {"mkdir", "ln"})
    fs::create_symlink(fs::exists(fs::path("/usr/bin") / tool) ? fs::path("/usr/bin") / tool
                                                               : fs::path("/bin") / tool,
                       bin_ / tool);
  Program("wine");
  Program("wineboot",
          "mkdir -p \"$WINEPREFIX/drive_c\" \"$WINEPREFIX/dosdevices\"\n"
          "ln -s ../drive_c \"$WINEPREFIX/dosdevices/c:\"\n"
          "echo 'WINE REGISTRY Version 2' >\"$WINEPREFIX/system.reg\"\n"
          "echo 'WINE REGISTRY Version 2' >\"$WINEPREFIX/user.reg\"\n");
  SetupLog log{fs::path()};
  const ScopedSetupLog logging(log);
  LogEvent("before the window");
  Open();
  boxes_->answers = {QMessageBox::Yes};
  LeaveStartPage(false);
  EXPECT_EQ(View().PageIndex(), kLocatie);
  ASSERT_TRUE(log.IsOpen());
  EXPECT_EQ(log.Path().parent_path().parent_path().parent_path(), prefix_ / "drive_c" / "users");
  const std::string text = test::ReadFile(log.Path());
  const auto at = [&](const char* what) { return text.find(what); };
  EXPECT_LT(at("before the window"), at(" started: "));
  EXPECT_LT(at(" started: "), at("Making the prefix"));
  EXPECT_LT(at("Making the prefix"), at("wineboot made the prefix"));
  EXPECT_NE(at("wineboot made the prefix"), std::string::npos) << text;
}

}  // namespace
}  // namespace setup
