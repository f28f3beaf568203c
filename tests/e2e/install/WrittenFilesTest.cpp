// What the data and shortcut steps leave on disk for the program's other readers: the
// settings file's Windows bytes, data folders with a non-ASCII name, and the launcher on
// the Linux desktop.
#include <sys/stat.h>
#include <QLineEdit>
#include <QTest>

#include "InstallHarness.h"
#include "unit/launcher/DesktopEntryReader.h"

namespace fs = std::filesystem;

namespace setup::test {
namespace {

class WrittenFiles : public InstallHarness {
 protected:
  fs::path Launcher() const { return Home() / "Desktop" / "KORVANE.desktop"; }

  void ToDataPage() {
    Open();
    WalkToProxyPage();
    InstallProgram();
  }
  // Types into the data location field as a user does, replacing what it held.
  void TypeDataLocation(const QString& text) {
    auto* edit = View().Control(control::kDataLocation)->findChild<QLineEdit*>();
    ASSERT_TRUE(edit);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    // A letter that has no key of its own on the test's keyboard arrives as a key event
    // that carries its text, as a compose sequence delivers it.
    for (const QChar c : text) {
      if (c.unicode() < 0x80)
        QTest::keyClick(edit, c.toLatin1());
      else
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    ASSERT_EQ(edit->text(), text);
  }
};

TEST_F(WrittenFiles, NonAsciiDataLocationIsWrittenInWindowsBytes) {
  ToDataPage();
  TypeDataLocation(QString::fromUtf8("D:\\Données"));
  Next();
  EXPECT_EQ(Page(), 7) << ::testing::PrintToString(Boxes());
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(ReadFile(SettingsFile()),
            "[SETUP]\r\nTAAL=NLB\r\nDATA_DIRECTORY=D:\\Donn\xE9"
            "es\\DATA\r\n");
  // The folders carry the letter as this system names files.
  const auto tree = Tree(Drive('d'));
  for (const char* folder : {"Données/", "Données/DATA/", "Données/MODELS/", "Données/ARTIKELS/",
                             "Données/ARTIKELS/FOTO/"})
    EXPECT_TRUE(tree.count(folder)) << folder;
  EXPECT_EQ(tree.at("Données/DATA/WINKEL.DAT"), "[WINKEL]\r\nNaam=\r\n");
  EXPECT_FALSE(tree.count("Données/DATA/data.zip"));
}

// Windows-1252 has no Greek: the data is installed, but recording its folder fails with
// a message naming the first letter the settings file cannot hold, and the old value is
// not overwritten.
TEST_F(WrittenFiles, DataLocationTheCodePageCannotHoldEndsOnAbort) {
  ToDataPage();
  TypeDataLocation(QString::fromUtf8("D:\\Δεδομένα"));
  Next();
  EXPECT_EQ(Page(), 8);
  EXPECT_EQ(Boxes(),
            std::vector<std::string>{"Setup|Kan niet schrijven naar C:\\KORVANEMAIN\\SETUP.INI: "
                                     "Windows-1252 kent het teken \xCE\x94 (U+0394) niet"});
  EXPECT_EQ(ReadFile(SettingsFile()), "[SETUP]\r\nTAAL=NLB\r\n");
  EXPECT_TRUE(fs::exists(Drive('d') / "Δεδομένα" / "DATA" / "WINKEL.DAT"));
  EXPECT_TRUE(fs::exists(Desktop() / "KORVANE.lnk"));
}

TEST_F(WrittenFiles, LauncherOnTheLinuxDesktopStartsTheProgramInThisPrefix) {
  ToDataPage();
  Next();
  ASSERT_EQ(Page(), 7);
  EXPECT_TRUE(fs::exists(Desktop() / "KORVANE.lnk"));
  ASSERT_TRUE(fs::exists(Launcher()));
  EXPECT_EQ(RunCommand({"desktop-file-validate", Launcher().string()}), 0);
  struct stat info {};
  ASSERT_EQ(::stat(Launcher().c_str(), &info), 0);
  EXPECT_NE(info.st_mode & S_IXUSR, 0u);

  auto keys = DesktopEntryKeys(ReadFile(Launcher()));
  EXPECT_EQ(keys["Type"], "Application");
  EXPECT_EQ(keys["Name"], "KORVANE");
  EXPECT_EQ(keys["Path"], (fs::canonical(Drive('c')) / "KORVANEMAIN").string());
  EXPECT_EQ(ExecArguments(keys["Exec"]),
            (std::vector<std::string>{"env", "WINEPREFIX=" + UserHive().parent_path().string(),
                                      "wine", "C:\\KORVANEMAIN\\KORVANEMAIN.EXE"}));
}

// When the desktop the Linux desktop shows is the prefix's own, the two sit side by side.
TEST_F(WrittenFiles, LauncherBesideTheShortcutWhenBothDesktopsAreOne) {
  WriteFile(Home() / ".config" / "user-dirs.dirs",
            "XDG_DESKTOP_DIR=\"" + Desktop().string() + "\"\n");
  ToDataPage();
  Next();
  ASSERT_EQ(Page(), 7);
  EXPECT_TRUE(fs::exists(Desktop() / "KORVANE.lnk"));
  EXPECT_TRUE(fs::exists(Desktop() / "KORVANE.desktop"));
  EXPECT_FALSE(fs::exists(Launcher()));
}

// No shortcut (the prefix's desktop folder is missing), so no launcher either, and no
// message about either.
TEST_F(WrittenFiles, NoShortcutMeansNoLauncher) {
  fs::remove_all(Desktop());
  ToDataPage();
  Next();
  EXPECT_EQ(Page(), 7);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(fs::exists(Launcher()));
}

// A launcher that cannot be written changes nothing for the user.
TEST_F(WrittenFiles, LauncherThatCannotBeWrittenIsNoFailure) {
  WriteFile(Home() / "Desktop", "a file where the folder should be");
  ToDataPage();
  Next();
  EXPECT_EQ(Page(), 7);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(fs::exists(Desktop() / "KORVANE.lnk"));
  EXPECT_EQ(ReadFile(Home() / "Desktop"), "a file where the folder should be");
}

// A FIFO where the settings file should be is refused at once: the language cannot be
// recorded, which the default error report says, and the window is not left busy.
TEST_F(WrittenFiles, FifoInPlaceOfTheSettingsFileIsReportedNotWaitedOn) {
  ToDataPage();
  ASSERT_EQ(::mkfifo(SettingsFile().c_str(), 0644), 0);
  Next();
  EXPECT_EQ(Boxes(),
            std::vector<std::string>{"Setup|Kan niet schrijven naar C:\\KORVANEMAIN\\SETUP.INI."});
  EXPECT_EQ(Page(), 6);
  EXPECT_TRUE(View().NextEnabled());
  EXPECT_EQ(View().CurrentCursor(), Cursor::Default);
  EXPECT_TRUE(fs::is_fifo(SettingsFile()));
  EXPECT_FALSE(fs::exists(Desktop() / "KORVANE.lnk"));
}

// A read-only shortcut is not replaced; the step goes on in silence and, as no shortcut
// was made, puts no launcher on the Linux desktop.
TEST_F(WrittenFiles, ReadOnlyShortcutIsKept) {
  WriteFile(Desktop() / "KORVANE.lnk", "kept");
  fs::permissions(Desktop() / "KORVANE.lnk", fs::perms(0444));
  ToDataPage();
  Next();
  EXPECT_EQ(Page(), 7);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(ReadFile(Desktop() / "KORVANE.lnk"), "kept");
  EXPECT_EQ(fs::status(Desktop() / "KORVANE.lnk").permissions(), fs::perms(0444));
  EXPECT_FALSE(fs::exists(Launcher()));
}

// A relative data location names no folder Windows would find again: it is refused
// before anything of the data is written, and the data page shows again.
TEST_F(WrittenFiles, RelativeDataLocationIsRefused) {
  ToDataPage();
  TypeDataLocation("GEGEVENS");
  Next();
  EXPECT_EQ(Page(), 5);
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_FALSE(fs::exists(Drive('c') / "GEGEVENS"));
  EXPECT_FALSE(fs::exists(fs::current_path() / "GEGEVENS"));
  EXPECT_FALSE(fs::exists(SettingsFile()) &&
               ReadFile(SettingsFile()).find("DATA_DIRECTORY") != std::string::npos);
}

// "Desktop" is taken as stored, never expanded; the folder it names does not exist, so
// there is no shortcut, no launcher and no message.
TEST_F(WrittenFiles, UnexpandedDesktopValueMeansNoShortcut) {
  std::string hive = ReadFile(UserHive());
  const auto at = hive.find("\"Desktop\"=");
  hive.replace(at, hive.find('\n', at) - at, "\"Desktop\"=str(2):\"%USERPROFILE%\\\\Desktop\"");
  WriteFile(UserHive(), hive);
  ToDataPage();
  Next();
  EXPECT_EQ(Page(), 7);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(window().ShellLink().LinkFile(), "%USERPROFILE%\\Desktop\\KORVANE.lnk");
  EXPECT_FALSE(fs::exists(fs::current_path() / "%USERPROFILE%\\Desktop\\KORVANE.lnk"));
  EXPECT_FALSE(fs::exists(Drive('c') / "%USERPROFILE%"));
  EXPECT_FALSE(fs::exists(Launcher()));
}

}  // namespace
}  // namespace setup::test
