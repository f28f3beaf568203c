// The installed program started the way the Linux desktop starts it: the launcher's
// Exec line, split by the desktop's rules, run from its Path, with no display and no
// prefix in the environment but the one the line names.
#include <cstdlib>

#include "e2e/wine/WineHarness.h"
#include "platform/wineprefix/Wine32_posix.h"
#include "unit/launcher/DesktopEntryReader.h"

namespace fs = std::filesystem;

namespace setup::test {
namespace {

using LauncherStart = WineHarness;

TEST_F(LauncherStart, RunsTheInstalledProgramWhichReadsItsSettings) {
  Open();
  WalkToProxyPage();
  InstallProgram();
  Next();
  ASSERT_EQ(Page(), 7) << ::testing::PrintToString(Boxes());

  // Beside the Windows shortcut: the prefix's desktop folder is the home's.
  const fs::path launcher = Wine().DesktopFolder() / "KORVANE.desktop";
  ASSERT_TRUE(fs::is_regular_file(launcher));
  EXPECT_TRUE(fs::is_regular_file(LinkFile()));
  auto keys = DesktopEntryKeys(ReadFile(launcher));
  const auto argv = ExecArguments(keys["Exec"]);
  ASSERT_TRUE(argv);
  EXPECT_EQ(*argv, (std::vector<std::string>{"env", "WINEPREFIX=" + Wine().Path().string(), "wine",
                                             "C:\\KORVANEMAIN\\KORVANEMAIN.EXE"}));
  EXPECT_EQ(fs::path(keys["Path"]), Drive('c') / "KORVANEMAIN");

  const auto run = Wine().Run(*argv, keys["Path"], 120, /*withPrefix=*/false);
  const std::map<std::string, std::string> expected = {
      {"KORVANE", "1.1"},  // the upgrade's program
      {"PROGRAM", "C:\\KORVANEMAIN\\KORVANEMAIN.EXE"},
      {"CURRENT_FOLDER", "C:\\KORVANEMAIN"},
      {"SETTINGS", "C:\\KORVANEMAIN\\SETUP.INI"},
      {"TAAL", "NLB"},
      {"DATA_DIRECTORY", "C:\\KORVANEMAIN\\DATA"},
      {"WINKEL_DAT", "found"}};
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(NameValueLines(run.output), expected);
  EXPECT_EQ(NameValueLines(ReadFile(Drive('c') / "KORVANEMAIN" / "KORVANEMAIN.LOG")), expected);
  EXPECT_FALSE(fs::exists(Wine().Home() / ".wine"));  // no other prefix was made
}

// What desktop-file-validate says about a file; empty when it has nothing to say.
std::string Validate(const fs::path& file) {
  const fs::path report = file.string() + ".report";
  const int status = RunCommand(
      {"sh", "-c", "desktop-file-validate \"$0\" >\"$1\" 2>&1", file.string(), report.string()});
  const std::string said = ReadFile(report);
  return status == 0 ? said : "status " + std::to_string(status) + ": " + said;
}

class ProgramInTheMenu : public WineHarness {
 protected:
  // The server offers the demo's 32-bit program instead.
  void Offer32BitProgram() {
    setenv("SETUP_ARCHIVE_PASSWORD", kTestPassword, 1);
    const int made = RunCommand({SETUP_SOURCE_DIR "/demo/make-catalogue.sh",
                                 SETUP_BINARY_DIR "/engine/DelZip179.dll", Catalogue().string(),
                                 SETUP_BINARY_DIR "/demo/content-i386"});
    unsetenv("SETUP_ARCHIVE_PASSWORD");
    ASSERT_EQ(made, 0);
  }
  void InstallEverything() {
    Open();
    WalkToProxyPage();
    InstallProgram();
    Next();
  }
  // The menu entry and the launcher name the program's own icon, which is in the
  // user's icon theme; both validate.
  void ExpectLaunchersWithTheProgramsIcon() {
    const fs::path data = Home() / ".local" / "share";
    const fs::path menu = data / "applications" / "KORVANE.desktop";
    const fs::path launcher = Wine().DesktopFolder() / "KORVANE.desktop";
    for (const auto& file : {menu, launcher}) {
      SCOPED_TRACE(file);
      ASSERT_TRUE(fs::is_regular_file(file));
      EXPECT_EQ(Validate(file), "");
      auto keys = DesktopEntryKeys(ReadFile(file));
      EXPECT_EQ(keys["Icon"], "korvane");
      EXPECT_EQ(keys["Categories"], "Office;");
      EXPECT_FALSE(keys["Comment"].empty());
    }
    const fs::path icon = data / "icons" / "hicolor" / "256x256" / "apps" / "korvane.png";
    ASSERT_TRUE(fs::is_regular_file(icon));
    EXPECT_EQ(ReadFile(icon).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  }
};

TEST_F(ProgramInTheMenu, The64BitProgramIsInTheMenuWithItsIcon) {
  InstallEverything();
  ASSERT_EQ(Page(), 7) << ::testing::PrintToString(Boxes());
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  ExpectLaunchersWithTheProgramsIcon();
}

// Debian's wine without its 32-bit part, first on PATH while the object lives.
class WineWithout32BitPart {
 public:
  explicit WineWithout32BitPart(const fs::path& folder) : path_(std::getenv("PATH")) {
    made_ = RunCommand(
                {SETUP_SOURCE_DIR "/tests/support/wine-without-32-bit.sh", folder.string()}) == 0;
    setenv("PATH", ((folder / "bin").string() + ":" + path_).c_str(), 1);
  }
  ~WineWithout32BitPart() { setenv("PATH", path_.c_str(), 1); }
  WineWithout32BitPart(const WineWithout32BitPart&) = delete;
  WineWithout32BitPart& operator=(const WineWithout32BitPart&) = delete;
  bool Made() const { return made_; }

 private:
  std::string path_;
  bool made_ = false;
};

// The vendor's program may be a 32-bit one, which Debian's wine starts only with its
// 32-bit part (wine32:i386). Without it the user is told, with the commands that add
// it; the installation itself is complete. The test brings its own Wine without that
// part, whatever this machine's Wine has.
TEST_F(ProgramInTheMenu, A32BitProgramWithoutA32BitWineSaysWhatToAdd) {
  Offer32BitProgram();
  const WineWithout32BitPart wine(Home() / "wine-without-32-bit");
  ASSERT_TRUE(wine.Made());
  ASSERT_FALSE(WineRuns32BitPrograms(Wine().Path(), Wine32ProbeProgram()));
  InstallEverything();
  EXPECT_EQ(Page(), 7);
  ASSERT_EQ(boxes_.seen.size(), 1u) << ::testing::PrintToString(Boxes());
  const std::string text = boxes_.seen[0].text.toStdString();
  EXPECT_EQ(boxes_.seen[0].title, "Setup");
  EXPECT_NE(text.find("32-bit"), std::string::npos) << text;
  EXPECT_NE(text.find("sudo dpkg --add-architecture i386 && sudo apt update && sudo apt install "
                      "wine32:i386"),
            std::string::npos)
      << text;
  ExpectLaunchersWithTheProgramsIcon();
}

}  // namespace
}  // namespace setup::test
