/*
 * End-to-end tests of the data page, the step after the program installation. Each test drives the
 * real window through the harness up to that page and chooses to install the empty data set or to
 * use existing data at a typed location. It then presses Next and checks the page reached, the
 * boxes shown, the SETUP section written to SETUP.INI, the folders and WINKEL.DAT made, and the
 * desktop shortcut. One fixture often runs several cases in a loop, so each case clears
 * boxes_.seen and rebuilds its files first. A reply to a question is queued in boxes_.answers
 * before the Next that raises it.
 */
#include "InstallHarness.h"

namespace fs = std::filesystem;

namespace setup::test {
namespace {

// Helpers shared by the data page tests; every test starts from the state the harness constructor
// leaves.
class DataStep : public InstallHarness {
 protected:
  // The shortcut is looked for in the desktop folder that the harness records in the prefix's user
  // registry.
  bool HasShortcut() const { return fs::exists(Desktop() / "KORVANE.lnk"); }
  // Open must come first because it builds the window; the drive is chosen on the location page,
  // and InstallProgram asserts that page 5 is reached.
  void ToDataPage(char drive = 'C') {
    Open();
    WalkToProxyPage(drive);
    InstallProgram();
  }
  // The Einde state is page 7 with Finish in front, Cancel still shown, Next enabled and the
  // default cursor; the boxes are printed on failure so that an unexpected error box can be read.
  void ExpectEinde() {
    EXPECT_EQ(Page(), 7) << ::testing::PrintToString(Boxes());
    EXPECT_EQ(View().Front(), FrontButton::Finish);
    EXPECT_TRUE(View().CancelVisible());
    EXPECT_TRUE(View().NextEnabled());
    EXPECT_EQ(View().CurrentCursor(), Cursor::Default);
  }
};

// The preset choice at the default location writes both TAAL and DATA_DIRECTORY, creates the four
// folders and a WINKEL.DAT with an empty name, leaves no data.zip behind and shows no box.
TEST_F(DataStep, TypicalRoadInstallsTheEmptyDataSet) {
  ToDataPage();
  Next();
  ExpectEinde();
  EXPECT_TRUE(Boxes().empty());
  // DATA_DIRECTORY names the DATA folder below the location, not the location itself.
  EXPECT_EQ(ReadFile(SettingsFile()),
            "[SETUP]\r\nTAAL=NLB\r\nDATA_DIRECTORY=C:\\KORVANEMAIN\\DATA\r\n");
  const auto tree = Tree(Drive('c') / "KORVANEMAIN");
  for (const char* folder : {"DATA/", "MODELS/", "ARTIKELS/", "ARTIKELS/FOTO/"})
    EXPECT_TRUE(tree.count(folder)) << folder;
  EXPECT_EQ(tree.at("DATA/WINKEL.DAT"), "[WINKEL]\r\nNaam=\r\n");
  EXPECT_FALSE(tree.count("DATA/data.zip"));
  EXPECT_TRUE(HasShortcut());
  // Finish ends the program.
  Click(control::kFinish);
  EXPECT_TRUE(View().WasClosed());
}

// Without data.zip on the server the download gets a 404 and the wizard ends on page 8 with Cancel
// hidden; only TAAL is written, yet the shortcut exists, so it is made before the data step fails.
TEST_F(DataStep, FailedDataDownloadEndsOnAbortWithTheShortcutMade) {
  fs::remove(Catalogue() / "data.zip");
  ToDataPage();
  Next();
  EXPECT_EQ(Page(), 8);
  EXPECT_EQ(View().Front(), FrontButton::Finish);
  EXPECT_FALSE(View().CancelVisible());
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Setup|HTTP/1.0 404 File not found"});
  EXPECT_EQ(ReadFile(SettingsFile()), "[SETUP]\r\nTAAL=NLB\r\n");
  EXPECT_TRUE(HasShortcut());
}

// The marker is WINKEL.DAT as a file; a folder of that name does not count, so the default
// location is refused with a box, and the wizard stays on page 5 with nothing written and no
// shortcut.
TEST_F(DataStep, NoDataWithoutTheMarkerReturnsToTheDataPageThenAcceptsAValidLocation) {
  WriteFile(Drive('d') / "BESTAAND" / "DATA" / "WINKEL.DAT", "existing");
  fs::create_directories(Drive('c') / "KORVANEMAIN" / "DATA" /
                         "WINKEL.DAT");  // a folder is no marker
  ToDataPage();
  Click(control::kNoData);
  Next();
  EXPECT_EQ(Page(), 5);
  EXPECT_TRUE(View().NextEnabled());
  EXPECT_EQ(View().Front(), FrontButton::Next);
  EXPECT_EQ(View().CurrentCursor(), Cursor::Default);
  EXPECT_EQ(Boxes(),
            std::vector<std::string>{"Setup|De opgegeven locatie bevat geen geldige gegevens."});
  EXPECT_EQ(ReadFile(SettingsFile()), "[SETUP]\r\nTAAL=NLB\r\n");
  EXPECT_FALSE(HasShortcut());

  // D:\BESTAAND holds a real marker, so it is accepted; the settings then get TAAL only, with no
  // DATA_DIRECTORY line.
  SetText(control::kDataLocation, "D:\\BESTAAND");
  Next();
  ExpectEinde();
  EXPECT_EQ(ReadFile(SettingsFile()), "[SETUP]\r\nTAAL=NLB\r\n");
  // Tree lists DATA/ and DATA/WINKEL.DAT, so a size of 2 means the test's own two entries are all
  // that is there.
  EXPECT_EQ(Tree(Drive('d') / "BESTAAND").size(), 2u);  // nothing created or fetched there
  EXPECT_TRUE(HasShortcut());
}

// A comment line, another section, a blank line and unknown keys all survive; with the no-data
// choice and a marker at C, only TAAL changes from UK to NLB and DATA_DIRECTORY stays E:\OUD\DATA.
TEST_F(DataStep, ExistingSettingsKeepTheirOtherLines) {
  const std::string before =
      "; "
      "kept\r\n[ANDER]\r\nSLEUTEL=1\r\n\r\n[SETUP]\r\nTAAL=UK\r\nDATA_DIRECTORY=E:"
      "\\OUD\\DATA\r\nEXTRA=ja\r\n";
  WriteFile(SettingsFile(), before);
  WriteFile(Drive('c') / "KORVANEMAIN" / "DATA" / "WINKEL.DAT", "existing");
  ToDataPage();
  Click(control::kNoData);
  Next();
  ExpectEinde();
  EXPECT_EQ(ReadFile(SettingsFile()),
            "; "
            "kept\r\n[ANDER]\r\nSLEUTEL=1\r\n\r\n[SETUP]\r\nTAAL=NLB\r\nDATA_DIRECTORY=E:"
            "\\OUD\\DATA\r\nEXTRA=ja\r\n");
}

// A location with or without a trailing backslash records the same DATA_DIRECTORY; the folder and
// the settings are removed each round so that the second case starts fresh.
TEST_F(DataStep, DataLocationWithOrWithoutBackslashAndOnAnotherDrive) {
  for (const char* location : {"D:\\GEGEVENS", "D:\\GEGEVENS\\"}) {
    SCOPED_TRACE(location);
    fs::remove_all(Drive('d') / "GEGEVENS");
    fs::remove(SettingsFile());
    ToDataPage();
    SetText(control::kDataLocation, location);
    Next();
    ExpectEinde();
    EXPECT_EQ(ReadFile(SettingsFile()),
              "[SETUP]\r\nTAAL=NLB\r\nDATA_DIRECTORY=D:\\GEGEVENS\\DATA\r\n");
    EXPECT_TRUE(fs::exists(Drive('d') / "GEGEVENS" / "DATA" / "WINKEL.DAT"));
    EXPECT_TRUE(fs::is_directory(Drive('d') / "GEGEVENS" / "ARTIKELS" / "FOTO"));
  }
}

// Choosing drive D on the way puts both the settings file and the data set under D.
TEST_F(DataStep, DriveDKeepsEverythingOnD) {
  ToDataPage('D');
  Next();
  ExpectEinde();
  EXPECT_EQ(ReadFile(SettingsFile('d')),
            "[SETUP]\r\nTAAL=NLB\r\nDATA_DIRECTORY=D:\\KORVANEMAIN\\DATA\r\n");
  EXPECT_TRUE(fs::exists(Drive('d') / "KORVANEMAIN" / "DATA" / "WINKEL.DAT"));
}

// A second run preselects installing the data: the user's own data set is replaced only
// after Yes to a question that preselects No, in the window's language.
TEST_F(DataStep, SecondRunAsksBeforeReplacingAnExistingDataSet) {
  // question is the expected box as "title|text"; replaced tells whether WINKEL.DAT should end up
  // holding the empty data set.
  struct Case {
    bool french;
    QMessageBox::StandardButton answer;
    const char* question;
    bool replaced;
  };
  const char* dutch =
      "WAARSCHUWING|De opgegeven locatie bevat al gegevens. Die worden vervangen door een lege "
      "gegevensset.\nWilt u de bestaande gegevens vervangen?";
  const char* french =
      "AVERTISSEMENT|L'emplacement indiqué contient déjà des données. Elles seront remplacées "
      "par un jeu de données vide.\nVoulez-vous remplacer les données existantes ?";
  for (const Case& c :
       {Case{false, QMessageBox::No, dutch, false}, Case{false, QMessageBox::Yes, dutch, true},
        Case{true, QMessageBox::No, french, false}}) {
    SCOPED_TRACE(std::string(c.french ? "fr " : "nl ") + (c.replaced ? "Yes" : "No"));
    // Each case rebuilds C:\KORVANEMAIN with settings pointing at it and a marker file, which is
    // what makes the replace question appear.
    fs::remove_all(Drive('c') / "KORVANEMAIN");
    WriteFile(SettingsFile(), "[SETUP]\r\nTAAL=NLB\r\nDATA_DIRECTORY=C:\\KORVANEMAIN\\DATA\r\n");
    WriteFile(Drive('c') / "KORVANEMAIN" / "DATA" / "WINKEL.DAT", "the shop's own data");
    boxes_.seen.clear();
    Open();
    WalkToProxyPage('C', c.french);
    InstallProgram();
    // The answer must be queued before the Next that shows the question.
    boxes_.answers.push_back(c.answer);
    Next();
    ExpectEinde();
    ASSERT_EQ(Boxes(), std::vector<std::string>{c.question});
    // The preselected button carries No's label in the window's language.
    EXPECT_EQ(boxes_.seen[0].preselected.toStdString(), c.french ? "&Non" : "&Nee");
    EXPECT_EQ(ReadFile(Drive('c') / "KORVANEMAIN" / "DATA" / "WINKEL.DAT"),
              c.replaced ? "[WINKEL]\r\nNaam=\r\n" : "the shop's own data");
    EXPECT_EQ(ReadFile(SettingsFile()), std::string("[SETUP]\r\nTAAL=") +
                                            (c.french ? "FRB" : "NLB") +
                                            "\r\nDATA_DIRECTORY=C:\\KORVANEMAIN\\DATA\r\n");
    EXPECT_TRUE(HasShortcut());
  }
}

// A second run whose settings file names the shop's data on another drive: installing
// the preset empty data set would point the program away from them. The question names
// them and preselects No; No shows the data page again with their location as a user
// types it, and nothing is written. No road re-points DATA_DIRECTORY without a Yes.
TEST_F(DataStep, SecondRunWithTheDataRecordedElsewhereAsksFirst) {
  struct Case {
    bool french;
    QMessageBox::StandardButton answer;
  };
  const std::string settings =
      "[SETUP]\r\nTAAL=NLB\r\nDATA_DIRECTORY=D:\\SHOP\\DATA\r\nEXTRA=ja\r\n";
  const char* dutch =
      "WAARSCHUWING|Het programma gebruikt nu de gegevens in D:\\SHOP\\DATA. Met deze keuze "
      "krijgt het een lege gegevensset in C:\\KORVANEMAIN\\DATA, en ziet het de bestaande "
      "gegevens niet meer.\nWilt u toch een lege gegevensset installeren?";
  const char* french =
      "AVERTISSEMENT|Le programme utilise actuellement les données de D:\\SHOP\\DATA. Avec ce "
      "choix, il recevra un jeu de données vide dans C:\\KORVANEMAIN\\DATA et ne verra plus les "
      "données existantes.\nVoulez-vous quand même installer un jeu de données vide ?";
  for (const Case& c :
       {Case{false, QMessageBox::No}, Case{true, QMessageBox::No}, Case{false, QMessageBox::Yes}}) {
    SCOPED_TRACE(std::string(c.french ? "fr " : "nl ") +
                 (c.answer == QMessageBox::Yes ? "Yes" : "No"));
    // The shortcut is removed too, so that HasShortcut reflects this round only.
    fs::remove_all(Drive('c') / "KORVANEMAIN");
    fs::remove_all(Drive('d') / "SHOP");
    fs::remove(Desktop() / "KORVANE.lnk");
    WriteFile(SettingsFile(), settings);
    WriteFile(Drive('d') / "SHOP" / "DATA" / "WINKEL.DAT", "the shop's own data");
    boxes_.seen.clear();
    Open();
    WalkToProxyPage('C', c.french);
    InstallProgram();
    // The location field keeps the preset even though the settings point to D.
    EXPECT_EQ(View().Text(control::kDataLocation), "C:\\KORVANEMAIN\\");  // the preset stays
    boxes_.answers.push_back(c.answer);
    Next();
    ASSERT_EQ(Boxes(), std::vector<std::string>{c.french ? french : dutch});
    EXPECT_EQ(boxes_.seen[0].preselected.toStdString(), c.french ? "&Non" : "&Nee");
    EXPECT_EQ(ReadFile(Drive('d') / "SHOP" / "DATA" / "WINKEL.DAT"), "the shop's own data");
    // Yes re-points DATA_DIRECTORY to C while keeping EXTRA, and leaves the data on D untouched.
    if (c.answer == QMessageBox::Yes) {
      ExpectEinde();
      EXPECT_EQ(ReadFile(SettingsFile()),
                "[SETUP]\r\nTAAL=NLB\r\nDATA_DIRECTORY=C:\\KORVANEMAIN\\DATA\r\nEXTRA=ja\r\n");
      EXPECT_TRUE(fs::exists(Drive('c') / "KORVANEMAIN" / "DATA" / "WINKEL.DAT"));
      continue;
    }
    // No goes back to page 5 with the location filled as D:\SHOP, the recorded DATA_DIRECTORY
    // without its trailing DATA folder.
    EXPECT_EQ(Page(), 5);
    EXPECT_TRUE(View().NextEnabled());
    EXPECT_EQ(View().Front(), FrontButton::Next);
    EXPECT_EQ(View().Text(control::kDataLocation), "D:\\SHOP");
    EXPECT_EQ(ReadFile(SettingsFile()), settings);  // not even the language is written yet
    EXPECT_FALSE(fs::exists(Drive('c') / "KORVANEMAIN" / "DATA"));
    EXPECT_FALSE(HasShortcut());

    // With the recorded location filled in, either choice keeps the shop's data: the
    // preset choice asks before replacing them (No preselected), the other only checks.
    boxes_.seen.clear();
    // The French round switches to the no-data choice, which only checks for the marker; the Dutch
    // round keeps the preset and answers No to the replace question. Both record D:\SHOP\DATA.
    if (c.french) {
      Click(control::kNoData);
    } else {
      boxes_.answers.push_back(QMessageBox::No);
    }
    Next();
    ExpectEinde();
    EXPECT_EQ(Boxes().size(), c.french ? 0u : 1u);
    EXPECT_EQ(ReadFile(SettingsFile()), std::string("[SETUP]\r\nTAAL=") +
                                            (c.french ? "FRB" : "NLB") +
                                            "\r\nDATA_DIRECTORY=D:\\SHOP\\DATA\r\nEXTRA=ja\r\n");
    EXPECT_EQ(ReadFile(Drive('d') / "SHOP" / "DATA" / "WINKEL.DAT"), "the shop's own data");
    EXPECT_TRUE(HasShortcut());
  }
}

// The settings file names a data set that is no longer there, or the one the user
// chose: no question beyond the one the location itself calls for.
TEST_F(DataStep, RecordedDataThatIsGoneOrChosenAsksNothingMore) {
  struct Case {
    const char* what;
    const char* recorded;
    bool marker;  // D:\SHOP\DATA\WINKEL.DAT exists
    const char* typed;
    std::size_t boxes;
  };
  // gone: the marker is missing, so no question. Same folder: "d:/shop/data\" matches the typed
  // D:\SHOP, so only the replace question is asked. No value: nothing recorded, so no question.
  const Case cases[] = {
      {"gone", "D:\\SHOP\\DATA", false, "C:\\KORVANEMAIN\\", 0},
      {"the same folder, written otherwise", "d:/shop/data\\", true, "D:\\SHOP", 1},
      {"no value", "", true, "C:\\KORVANEMAIN\\", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Drive('c') / "KORVANEMAIN");
    fs::remove_all(Drive('d') / "SHOP");
    WriteFile(SettingsFile(), std::string("[SETUP]\r\nDATA_DIRECTORY=") + c.recorded + "\r\n");
    if (c.marker) WriteFile(Drive('d') / "SHOP" / "DATA" / "WINKEL.DAT", "the shop's own data");
    boxes_.seen.clear();
    ToDataPage();
    SetText(control::kDataLocation, c.typed);
    // No is queued in every case and cleared at the end, so that an unused answer cannot carry
    // over to the next case.
    boxes_.answers.push_back(QMessageBox::No);
    Next();
    ExpectEinde();
    ASSERT_EQ(Boxes().size(), c.boxes) << ::testing::PrintToString(Boxes());
    if (c.boxes) {
      // The one box is the plain replace question, not the question about data recorded elsewhere.
      EXPECT_TRUE(Boxes()[0].starts_with("WAARSCHUWING|De opgegeven locatie bevat al"));
    }
    boxes_.answers.clear();
  }
}

// What Windows would read differently from what it was given is refused before anything
// is written; what it reads the same way is recorded as the folder that holds the data.
TEST_F(DataStep, TypedDataLocations) {
  struct Case {
    const char* typed;
    const char* recorded;  // nullptr: refused
  };
  // Surrounding spaces are trimmed, and slashes, doubled separators, "." and ".." are resolved. A
  // trailing dot or space in a part, a reserved character, a control character, a relative or
  // drive-relative path, or a drive the prefix lacks is refused.
  const Case cases[] = {
      {" D:\\PLAATS\\ ", "D:\\PLAATS\\DATA"},
      {"d:/PLAATS//SUB/./../", "D:\\PLAATS\\DATA"},
      {"D:\\PLAATS\\SUB\\..", "D:\\PLAATS\\DATA"},
      {" C:\\PLAATS\\", "C:\\PLAATS\\DATA"},
      {"D:\\PLAATS.\\", nullptr},
      {"D:\\PLAATS \\X", nullptr},
      {"D:\\PL*AATS", nullptr},
      {"D:\\PL\"AATS", nullptr},
      {"D:\\A<B", nullptr},
      {"D:\\A|B", nullptr},
      {"D:\\A?B", nullptr},
      {"D:\\A:B", nullptr},
      // Control characters, to the last of them.
      {"D:\\PLAATS\x01", nullptr},
      {"D:\\PLAATS\x1f", nullptr},
      {"D:\\PL\tAATS", nullptr},
      {"PLAATS", nullptr},
      {"D:PLAATS", nullptr},
      {"Q:\\PLAATS", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    fs::remove_all(Drive('d') / "PLAATS");
    fs::remove_all(Drive('c') / "PLAATS");
    fs::remove(SettingsFile());
    boxes_.seen.clear();
    ToDataPage();
    SetText(control::kDataLocation, c.typed);
    Next();
    // A refused location keeps page 5 with one box, and leaves neither a settings file nor a
    // PLAATS folder.
    if (!c.recorded) {
      EXPECT_EQ(Page(), 5);
      EXPECT_TRUE(View().NextEnabled());
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_TRUE(Boxes()[0].starts_with("Setup|De opgegeven locatie is geen map die Windows"))
          << Boxes()[0];
      EXPECT_FALSE(fs::exists(SettingsFile()));
      EXPECT_FALSE(fs::exists(Drive('d') / "PLAATS"));
      continue;
    }
    ExpectEinde();
    EXPECT_EQ(ReadFile(SettingsFile()),
              std::string("[SETUP]\r\nTAAL=NLB\r\nDATA_DIRECTORY=") + c.recorded + "\r\n");
    // The drive letter is lowered for Drive: 'D' + ('a' - 'A') gives 'd'.
    EXPECT_TRUE(fs::exists(Drive(static_cast<char>(c.recorded[0] + 'a' - 'A')) / "PLAATS" / "DATA" /
                           "WINKEL.DAT"));
  }
}

}  // namespace
}  // namespace setup::test
