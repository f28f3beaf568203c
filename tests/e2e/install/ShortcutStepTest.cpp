/*
 * Checks the desktop shortcut that the wizard's last step writes. The .lnk goes where the Desktop
 * value under Shell Folders in the prefix's user hive says, and the test decodes what the link
 * holds. SetDesktopValue rewrites that value's line in the hive text before the window opens,
 * ReadLink decodes a written .lnk, and InstallEverything runs the wizard through the data page
 * with its defaults. The cases cover a trailing backslash, a missing key, a value of the wrong
 * type, no data set, and a hive that cannot be opened.
 */
#include "InstallHarness.h"
#include "platform/shelllink/LinkFormat.h"

namespace fs = std::filesystem;

namespace setup::test {
namespace {

class ShortcutStep : public InstallHarness {
 protected:
  void SetDesktopValue(const std::string& valueLine) {
    std::string hive = ReadFile(UserHive());
    const auto at = hive.find("\"Desktop\"=");
    // Replaces the "Desktop"= line up to, but not including, its newline, so the rest of the hive
    // keeps its layout.
    hive.replace(at, hive.find('\n', at) - at, valueLine);
    WriteFile(UserHive(), hive);
  }
  std::optional<LinkData> ReadLink(const fs::path& path) {
    // nullopt when no file was written, so callers can test the result as a bool.
    if (!fs::exists(path)) return std::nullopt;
    const std::string bytes = ReadFile(path);
    return DecodeLink(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  }
  void InstallEverything(char drive = 'C') {
    Open();
    WalkToProxyPage(drive);
    InstallProgram();
    Next();
  }
};

TEST_F(ShortcutStep, PointsAtTheInstalledProgram) {
  // A stale file in the shortcut's place must be overwritten.
  WriteFile(Desktop() / "KORVANE.lnk", "an older shortcut");
  InstallEverything('D');
  const auto link = ReadLink(Desktop() / "KORVANE.lnk");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->targetPath, "D:\\KORVANEMAIN\\KORVANEMAIN.EXE");
  EXPECT_EQ(link->workingDirectory, "D:\\KORVANEMAIN\\");
  EXPECT_EQ(link->description, "KORVANE");
  EXPECT_EQ(link->arguments, "");
  EXPECT_EQ(link->iconLocation, "");
  EXPECT_EQ(link->showCommand, 1u);
  EXPECT_EQ(link->hotKey, 0u);
  // The working directory follows the drive chosen, D: here.
  EXPECT_EQ(window().ShellLink().WorkingDirectory(), "D:\\KORVANEMAIN\\");
}

TEST_F(ShortcutStep, DesktopAlreadyEndingInABackslash) {
  // The stored path already ends in a backslash; the link file name must not gain a second one.
  SetDesktopValue("\"Desktop\"=\"C:\\\\users\\\\tester\\\\Desktop\\\\\"");
  InstallEverything();
  EXPECT_TRUE(ReadLink(Desktop() / "KORVANE.lnk"));
  EXPECT_EQ(window().ShellLink().LinkFile(), "C:\\users\\tester\\Desktop\\KORVANE.lnk");
}

TEST_F(ShortcutStep, MissingShellFoldersKeyIsCreatedAndTheLinkGoesToTheRoot) {
  WriteFile(UserHive(), "WINE REGISTRY Version 2\n\n[Software\\\\Other] 1700000000\n\"x\"=\"y\"\n");
  InstallEverything();
  // With no Shell Folders key the desktop path is empty, so the link name is just \KORVANE.lnk,
  // which lands at the root of drive C.
  EXPECT_EQ(window().ShellLink().LinkFile(), "\\KORVANE.lnk");
  EXPECT_TRUE(ReadLink(Drive('c') / "KORVANE.lnk"));
  const std::string hive = ReadFile(UserHive());
  // The hive's old content stays at its start, and the missing key is added to it.
  EXPECT_TRUE(
      hive.starts_with("WINE REGISTRY Version 2\n\n[Software\\\\Other] 1700000000\n\"x\"=\"y\"\n"))
      << hive;
  EXPECT_NE(
      hive.find(
          "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders]"),
      std::string::npos)
      << hive;
  EXPECT_EQ(Page(), 7);
}

// The report names the wrong type, where the value lies and what mends it; the wizard
// ends on the Abort page, from which nothing leads to Einde, and the launcher that starts
// the program on the Linux desktop is made all the same.
TEST_F(ShortcutStep, DesktopStoredAsANumberIsReportedAndEndsOnAbort) {
  SetDesktopValue("\"Desktop\"=dword:00000001");
  InstallEverything();
  EXPECT_EQ(Boxes(),
            std::vector<std::string>{
                "Setup|Ongeldig gegevenstype voor 'Desktop'. De waarde Desktop in "
                "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
                "Shell Folders is geen tekst (REG_SZ). Zet er met regedit het pad van uw "
                "bureaublad in, bijvoorbeeld C:\\Users\\<naam>\\Desktop, en voer Setup "
                "daarna opnieuw uit."});
  EXPECT_FALSE(boxes_.seen.back().onTop);  // the default error report, not the error box
  EXPECT_EQ(Page(), 8);
  EXPECT_EQ(View().Front(), FrontButton::Finish);
  EXPECT_FALSE(View().CancelVisible());
  EXPECT_TRUE(View().NextEnabled());
  EXPECT_EQ(View().CurrentCursor(), Cursor::Default);
  // No .lnk is written, but the Linux launcher and the full settings file are.
  EXPECT_FALSE(fs::exists(Desktop() / "KORVANE.lnk"));
  EXPECT_TRUE(fs::exists(Home() / "Desktop" / "KORVANE.desktop"));
  EXPECT_EQ(ReadFile(SettingsFile()),
            "[SETUP]\r\nTAAL=NLB\r\nDATA_DIRECTORY=C:\\KORVANEMAIN\\DATA\r\n");
}

TEST_F(ShortcutStep, NoShortcutWhenTheDataLocationHoldsNoData) {
  // Read first, so the test can show the hive was left byte for byte as it was.
  const std::string hive = ReadFile(UserHive());
  Open();
  WalkToProxyPage();
  InstallProgram();
  Click(control::kNoData);
  Next();
  EXPECT_FALSE(fs::exists(Desktop() / "KORVANE.lnk"));
  EXPECT_EQ(ReadFile(UserHive()), hive);
}

TEST_F(ShortcutStep, InstallNoDataWithTheMarker) {
  // A WINKEL.DAT already in the data folder lets the no-data choice through, so the step goes on
  // to page 7 and writes the shortcut.
  WriteFile(Drive('c') / "KORVANEMAIN" / "DATA" / "WINKEL.DAT", "existing");
  Open();
  WalkToProxyPage();
  InstallProgram();
  Click(control::kNoData);
  Next();
  EXPECT_EQ(Page(), 7);
  EXPECT_TRUE(ReadLink(Desktop() / "KORVANE.lnk"));
}

}  // namespace
}  // namespace setup::test

namespace setup::test {
namespace {

TEST_F(ShortcutStep, KeyThatCannotBeOpenedMeansNoShortcutAndNoMessage) {
  fs::remove(UserHive());
  fs::create_directories(UserHive());  // a hive that cannot be read or written
  InstallEverything();
  // An unreadable hive is no error for the user: page 7, Finish in front, no box, and no link on
  // the desktop or at the drive root.
  EXPECT_EQ(Page(), 7);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(View().Front(), FrontButton::Finish);
  EXPECT_FALSE(fs::exists(Desktop() / "KORVANE.lnk"));
  EXPECT_FALSE(fs::exists(Drive('c') / "KORVANE.lnk"));
}

}  // namespace
}  // namespace setup::test
