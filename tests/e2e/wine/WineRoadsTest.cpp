// Each road through the window into a real prefix, read back by Windows' own APIs under
// Wine: the settings file through the private profile API, the data folder's marker,
// and the shortcut through the shell's link object.
#include "e2e/wine/WineHarness.h"

namespace fs = std::filesystem;

namespace setup::test {
namespace {

using Values = std::map<std::string, std::string>;

// What Windows reads from a shortcut to the program installed on the drive.
Values LinkValues(char drive) {
  const std::string folder = std::string(1, drive) + ":\\KORVANEMAIN\\";
  return {{"LINK_CREATE", "0x00000000"},
          {"LINK_LOAD", "0x00000000"},
          {"LINK_PATH", folder + "KORVANEMAIN.EXE"},
          {"LINK_WORKING_DIRECTORY", folder},
          {"LINK_DESCRIPTION", "KORVANE"},
          {"LINK_ARGUMENTS", ""},
          {"LINK_SHOW_COMMAND", "1"},  // SW_SHOWNORMAL
          {"LINK_HOTKEY", "0x0000"},
          {"LINK_RESOLVE", "0x00000000"}};
}

class WineRoads : public WineHarness {
 protected:
  void InstallEverything(char drive = 'C', bool french = false) {
    Open();
    WalkToProxyPage(drive, french);
    InstallProgram();
  }
  void ExpectEinde() {
    EXPECT_EQ(Page(), 7) << ::testing::PrintToString(Boxes());
    EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
  }
  // Everything Windows should read after an installation on the drive.
  Values Installed(char drive, const std::string& language, const std::string& dataDirectory,
                   const std::string& marker) {
    Values values = LinkValues(drive);
    values.insert({{"TAAL", language},
                   {"DATA_DIRECTORY", dataDirectory},
                   {"WINKEL_DAT", marker},
                   {"DESKTOP", Wine().WindowsDesktop()}});
    return values;
  }
};

struct LanguageCase {
  const char* name;
  bool french;
  const char* code;
};
void PrintTo(const LanguageCase& language, std::ostream* out) {
  *out << language.name;
}

class TypicalRoad : public WineRoads, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(TypicalRoad, WindowsReadsTheSettingsAndTheShortcut) {
  InstallEverything('C', GetParam().french);
  Next();
  ExpectEinde();
  ASSERT_TRUE(fs::is_regular_file(LinkFile()));
  EXPECT_EQ(ReadBack('C', WindowsLinkFile()),
            Installed('C', GetParam().code, "C:\\KORVANEMAIN\\DATA", "yes"));
}

INSTANTIATE_TEST_SUITE_P(Languages, TypicalRoad,
                         ::testing::Values(LanguageCase{"Dutch", false, "NLB"},
                                           LanguageCase{"French", true, "FRB"}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(WineRoads, AnotherDrive) {
  Wine().AddDrive('d');
  InstallEverything('D');
  Next();
  ExpectEinde();
  EXPECT_EQ(ReadBack('D', WindowsLinkFile()),
            Installed('D', "NLB", "D:\\KORVANEMAIN\\DATA", "yes"));
  EXPECT_FALSE(fs::exists(Drive('c') / "KORVANEMAIN"));
}

// The data location typed with a letter outside ASCII: Windows reads the settings file
// in its ANSI code page (Windows-1252 here) and finds the data folder by that name.
TEST_F(WineRoads, DataLocationWithANonAsciiLetter) {
  InstallEverything();
  SetText(control::kDataLocation,
          "C:\\Donn\xc3\xa9"
          "es");  // "C:\Données"
  Next();
  ExpectEinde();
  EXPECT_EQ(ReadBack('C', WindowsLinkFile()), Installed('C', "NLB",
                                                        "C:\\Donn\xe9"
                                                        "es\\DATA",
                                                        "yes"));
  EXPECT_TRUE(fs::is_regular_file(Drive('c') /
                                  "Donn\xc3\xa9"
                                  "es" /
                                  "DATA" / "WINKEL.DAT"));
}

// The workstation road: the data stays where it is, and the settings file names no data
// folder, so the program reads none.
TEST_F(WineRoads, NoData) {
  const fs::path shared = Wine().AddDrive('d') / "GEDEELD" / "DATA" / "WINKEL.DAT";
  WriteFile(shared, "existing");
  InstallEverything();
  Click(control::kNoData);
  SetText(control::kDataLocation, "D:\\GEDEELD");
  Next();
  ExpectEinde();
  EXPECT_EQ(ReadBack('C', WindowsLinkFile()), Installed('C', "NLB", "<missing>", "no"));
  EXPECT_EQ(ReadFile(shared), "existing");
}

}  // namespace
}  // namespace setup::test
