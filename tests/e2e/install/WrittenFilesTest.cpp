// What the data and shortcut steps leave on disk for the program's other readers: the
// settings file's Windows bytes, data folders with a non-ASCII name, and the launcher on
// the Linux desktop.
#include <sys/stat.h>
#include <QLineEdit>
#include <QTest>

#include "InstallHarness.h"
#include "platform/digest/Sha256.h"
#include "support/FixtureChecks.h"
#include "unit/launcher/DesktopEntryReader.h"
#include "unit/launcher/SessionBus.h"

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

// Locations the installed program could not use are refused before anything is written,
// each with its reason and what to type instead: a letter the settings file's code page
// lacks, a network path, and a location too long for the program's Windows calls.
TEST_F(WrittenFiles, UnusableDataLocationsAreRefusedBeforeAnythingIsWritten) {
  const std::string part(99, 'A');
  const std::string longLocation = "D:\\" + part + "\\" + part + "\\" + std::string(97, 'A');
  ASSERT_EQ(longLocation.size(), 300u);
  struct Case {
    QString typed;
    std::string message;
  };
  const Case cases[] = {
      {QString::fromUtf8("C:\\Данные"),
       "Setup|De opgegeven locatie bevat het teken \xD0\x94 (U+0414), dat de codetabel "
       "Windows-1252 van dit systeem niet kent: het programma zou die map niet terugvinden. Kies "
       "een locatie zonder dat teken."},
      {QString::fromUtf8("D:\\Δεδομένα"),
       "Setup|De opgegeven locatie bevat het teken \xCE\x94 (U+0394), dat de codetabel "
       "Windows-1252 van dit systeem niet kent: het programma zou die map niet terugvinden. Kies "
       "een locatie zonder dat teken."},
      {"\\\\SERVER\\KORVANE",
       "Setup|De opgegeven locatie \\\\SERVER\\KORVANE is een netwerkpad. Setup installeert de "
       "gegevens alleen op een schijf met een letter. Koppel de gedeelde map eerst aan een "
       "stationsletter (in de Verkenner: Netwerkverbinding maken), en geef dan de locatie op met "
       "die letter, zoals Z:\\."},
      {"//SERVER/KORVANE/DATA",
       "Setup|De opgegeven locatie //SERVER/KORVANE/DATA is een netwerkpad. Setup installeert de "
       "gegevens alleen op een schijf met een letter. Koppel de gedeelde map eerst aan een "
       "stationsletter (in de Verkenner: Netwerkverbinding maken), en geef dan de locatie op met "
       "die letter, zoals Z:\\."},
      {QString::fromStdString(longLocation),
       "Setup|De opgegeven locatie is te lang: 300 tekens. Het programma kan zijn gegevens alleen "
       "lezen in een locatie van hoogstens 243 tekens. Kies een kortere locatie."},
      {QString::fromStdString("D:\\" + std::string(120, 'A') + "\\" + std::string(120, 'B')),
       "Setup|De opgegeven locatie is te lang: 244 tekens. Het programma kan zijn gegevens alleen "
       "lezen in een locatie van hoogstens 243 tekens. Kies een kortere locatie."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    fs::remove_all(Drive('c') / "KORVANEMAIN");
    fs::remove_all(Drive('d'));
    fs::create_directories(Drive('d'));
    boxes_.seen.clear();
    ToDataPage();
    const auto programFiles = Tree(Drive('c'));
    TypeDataLocation(c.typed);
    Next();
    EXPECT_EQ(Page(), 5);
    EXPECT_TRUE(View().NextEnabled());
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.message});
    EXPECT_FALSE(fs::exists(SettingsFile()));
    EXPECT_EQ(Tree(Drive('c')), programFiles);
    EXPECT_TRUE(fs::is_empty(Drive('d')));
    EXPECT_FALSE(fs::exists(Desktop() / "KORVANE.lnk"));
  }
}

// The longest location taken: every file of the data set stays within what the
// program's Windows calls hold.
TEST_F(WrittenFiles, TheLongestLocationTakenHoldsItsDataSet) {
  const std::string location = "D:\\" + std::string(120, 'A') + "\\" + std::string(119, 'B');
  ASSERT_EQ(location.size(), 243u);
  ToDataPage();
  TypeDataLocation(QString::fromStdString(location));
  Next();
  EXPECT_EQ(Page(), 7) << ::testing::PrintToString(Boxes());
  EXPECT_EQ(ReadFile(SettingsFile()),
            "[SETUP]\r\nTAAL=NLB\r\nDATA_DIRECTORY=" + location + "\\DATA\r\n");
  EXPECT_EQ((location + "\\DATA\\WINKEL.DAT").size(), 259u);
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

// Whatever became of the shortcut, the program can be started: the launcher on the Linux
// desktop and the menu entry are made when the prefix's desktop folder is gone, or is
// Wine's link to a ~/Desktop the user removed.
TEST_F(WrittenFiles, NoShortcutStillMakesTheLauncherAndTheMenuEntry) {
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "a link to a removed ~/Desktop" : "no desktop folder");
    fs::remove_all(Desktop());
    fs::remove_all(Drive('c') / "KORVANEMAIN");
    fs::remove_all(Home());
    fs::create_directories(Home());
    if (dangling) fs::create_directory_symlink(Home() / "Desktop", Desktop());
    boxes_.seen.clear();
    ToDataPage();
    Next();
    EXPECT_EQ(Page(), 7);
    EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
    EXPECT_FALSE(fs::exists(Home() / "Desktop" / "KORVANE.lnk"));
    ASSERT_TRUE(fs::exists(Launcher()));
    EXPECT_EQ(RunCommand({"desktop-file-validate", Launcher().string()}), 0);
    const fs::path menu = Home() / ".local" / "share" / "applications" / "KORVANE.desktop";
    ASSERT_TRUE(fs::exists(menu));
    EXPECT_EQ(DesktopEntryKeys(ReadFile(menu))["Exec"],
              DesktopEntryKeys(ReadFile(Launcher()))["Exec"]);
  }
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
// recorded, which the default error report says, the window is not left busy, and the
// Abort page behind the report shows that the installation did not end well.
TEST_F(WrittenFiles, FifoInPlaceOfTheSettingsFileIsReportedNotWaitedOn) {
  ToDataPage();
  ASSERT_EQ(::mkfifo(SettingsFile().c_str(), 0644), 0);
  Next();
  EXPECT_EQ(Boxes(),
            std::vector<std::string>{"Setup|Kan niet schrijven naar C:\\KORVANEMAIN\\SETUP.INI."});
  EXPECT_EQ(Page(), 8);
  EXPECT_EQ(View().Front(), FrontButton::Finish);
  EXPECT_TRUE(View().NextEnabled());
  EXPECT_EQ(View().CurrentCursor(), Cursor::Default);
  EXPECT_TRUE(fs::is_fifo(SettingsFile()));
  EXPECT_FALSE(fs::exists(Desktop() / "KORVANE.lnk"));
}

// A read-only shortcut is not replaced; the step goes on in silence and puts the launcher
// on the Linux desktop all the same.
TEST_F(WrittenFiles, ReadOnlyShortcutIsKept) {
  WriteFile(Desktop() / "KORVANE.lnk", "kept");
  fs::permissions(Desktop() / "KORVANE.lnk", fs::perms(0444));
  ToDataPage();
  Next();
  EXPECT_EQ(Page(), 7);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(ReadFile(Desktop() / "KORVANE.lnk"), "kept");
  EXPECT_EQ(fs::status(Desktop() / "KORVANE.lnk").permissions(), fs::perms(0444));
  EXPECT_TRUE(fs::exists(Launcher()));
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
// there is no shortcut and no message, and the launcher is made all the same.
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
  EXPECT_TRUE(fs::exists(Launcher()));
}

// A second run over a read-only settings file: the report names the cause and what to
// do, the wizard ends on the Abort page (never on Einde, whatever is pressed), and the
// file, the data and the shortcut are as they were.
TEST_F(WrittenFiles, ReadOnlySettingsFileEndsOnAbortNeverOnEinde) {
  const std::string before = "[SETUP]\r\nTAAL=FRB\r\n";
  WriteFile(SettingsFile(), before);
  fs::permissions(SettingsFile(), fs::perms(0444));
  ToDataPage();
  Next();
  EXPECT_EQ(Boxes(), std::vector<std::string>{
                         "Setup|Kan niet schrijven naar C:\\KORVANEMAIN\\SETUP.INI: het bestand is "
                         "alleen-lezen. Zet het kenmerk Alleen-lezen uit (of geef uw gebruiker het "
                         "recht om het te wijzigen) en voer Setup daarna opnieuw uit."});
  EXPECT_EQ(Page(), 8);
  EXPECT_EQ(View().Front(), FrontButton::Finish);
  EXPECT_FALSE(View().CancelVisible());
  EXPECT_EQ(View().CurrentCursor(), Cursor::Default);
  window().Form().btNEXTClick();  // the button behind Finish, as a stray key would press it
  EXPECT_EQ(Page(), 8);
  EXPECT_EQ(ReadFile(SettingsFile()), before);
  EXPECT_EQ(fs::status(SettingsFile()).permissions(), fs::perms(0444));
  EXPECT_FALSE(fs::exists(Drive('c') / "KORVANEMAIN" / "DATA"));
  EXPECT_FALSE(fs::exists(Desktop() / "KORVANE.lnk"));
  Click(control::kFinish);
  EXPECT_TRUE(View().WasClosed());
}

// Under a session whose GIO keeps metadata, the launcher on the desktop carries the
// marks GNOME's and Xfce's desktops ask before they start it.
TEST_F(WrittenFiles, LauncherIsMarkedTrustedWhereTheSessionKeepsMarks) {
  SETUP_REQUIRE_PEER(HaveGioMetadataStore(), "dbus-daemon, or gio with gvfs's metadata store");
  SessionBus bus;
  ASSERT_TRUE(bus.Started());
  ToDataPage();
  Next();
  ASSERT_EQ(Page(), 7);
  ASSERT_TRUE(fs::exists(Launcher()));
  EXPECT_EQ(SessionBus::Attribute(Launcher(), "metadata::trusted"), "true");
  const std::string digest = SessionBus::Attribute(Launcher(), "metadata::xfce-exe-checksum");
  EXPECT_EQ(digest.size(), 64u);
  EXPECT_EQ(digest, FileSha256Hex(Launcher(), "launcher"));
}

}  // namespace
}  // namespace setup::test
