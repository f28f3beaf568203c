// The installed program started the way the Linux desktop starts it: the launcher's
// Exec line, split by the desktop's rules, run from its Path, with no display and no
// prefix in the environment but the one the line names.
#include "e2e/wine/WineHarness.h"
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

}  // namespace
}  // namespace setup::test
