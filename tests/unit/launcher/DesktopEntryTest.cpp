/*
 * Tests that render a launcher with DesktopEntryText, then check the text two ways:
 * desktop-file-validate judges the written file, and the reader in DesktopEntryReader.h undoes the
 * file's escapes and splits Exec to recover the program and prefix. WriteDesktopLauncher is tested
 * for creating the folder, setting execute bits and replacing an older file, and for writing
 * nothing when the folder cannot exist or the text is refused.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/launcher/DesktopEntry_posix.h"
#include "platform/launcher/DesktopLauncher_posix.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "unit/launcher/DesktopEntryReader.h"

namespace fs = std::filesystem;

namespace setup {
namespace {

WineLauncher Korvane(const fs::path& prefix, const fs::path& folder) {
  return {"KORVANE", prefix, "C:\\KORVANEMAIN\\KORVANEMAIN.EXE", folder};
}

// What desktop-file-validate says about a file; empty when it has nothing to say.
std::string Validate(const fs::path& file) {
  // The report sits next to the checked file; the shell gets the file as $0 and the report as $1,
  // and sends both output streams into the report.
  const fs::path report = file.string() + ".report";
  const int status = test::RunCommand(
      {"sh", "-c", "desktop-file-validate \"$0\" >\"$1\" 2>&1", file.string(), report.string()});
  const std::string said = test::ReadFile(report);
  // A non-zero status is prefixed, so a failing run never equals "" even when the tool prints
  // nothing.
  return status == 0 ? said : "status " + std::to_string(status) + ": " + said;
}

// The escapes stack: the literal's eight backslashes are four in the file, the reader's unescaping
// makes two, and the quoted-argument rule makes one, matching the program path.
TEST(DesktopEntry, BackslashesAreFourInTheFile) {
  const auto text =
      DesktopEntryText(Korvane("/home/an/.wine", "/home/an/.wine/drive_c/KORVANEMAIN"));
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=KORVANE\n"
            "Exec=env WINEPREFIX=\"/home/an/.wine\" wine "
            "\"C:\\\\\\\\KORVANEMAIN\\\\\\\\KORVANEMAIN.EXE\"\n"
            "Path=/home/an/.wine/drive_c/KORVANEMAIN\n");
}

// Each prefix is written, checked by desktop-file-validate, and read back by the rules
// a desktop applies to the same program and prefix.
TEST(DesktopEntry, ValidatesAndReadsBackToTheProgramAndPrefix) {
  ASSERT_TRUE(test::HaveProgram("desktop-file-validate"));
  const char* prefixes[] = {
      "/home/an/.wine",
      "/home/an/my prefix",
      "/home/an/Donn\xC3\xA9"
      "es/wine",
      "/tmp/a\\b",
      "/tmp/$HOME `id` \"q\" 'single'",
      "/tmp/100% %f %%",
      "/tmp/semi;amp&pipe|lt<gt>star*?#~(x)",
  };
  test::TempDir tmp;
  for (const char* prefix : prefixes) {
    SCOPED_TRACE(prefix);
    const fs::path folder = fs::path(prefix) / "drive_c" / "KORVANEMAIN";
    const auto text = DesktopEntryText(Korvane(prefix, folder));
    ASSERT_TRUE(text);
    test::WriteFile(tmp / "KORVANE.desktop", *text);
    EXPECT_EQ(Validate(tmp / "KORVANE.desktop"), "");

    auto keys = test::DesktopEntryKeys(*text);
    EXPECT_EQ(keys["Type"], "Application");
    EXPECT_EQ(keys["Name"], "KORVANE");
    EXPECT_EQ(keys["Path"], folder.string());
    // ExecArguments gives no value for an unclosed quote or a lone "%", so a parse here shows the
    // quotes, $, backticks, backslashes and percent signs in the prefixes were escaped.
    const auto args = test::ExecArguments(keys["Exec"]);
    ASSERT_TRUE(args);
    EXPECT_EQ(*args, (std::vector<std::string>{"env", std::string("WINEPREFIX=") + prefix, "wine",
                                               "C:\\KORVANEMAIN\\KORVANEMAIN.EXE"}));
  }
}

// A menu entry carries an icon, a comment in each language and its categories; the
// generic theme icon as well as a name of our own validate.
TEST(DesktopEntry, IconCommentAndCategoriesValidate) {
  ASSERT_TRUE(test::HaveProgram("desktop-file-validate"));
  test::TempDir tmp;
  for (const char* icon : {"korvane", "application-x-executable"}) {
    WineLauncher launcher = Korvane("/home/an/.wine", "/home/an/.wine/drive_c/KORVANEMAIN");
    launcher.icon = icon;
    launcher.comment = {{"", "Korvane ordering program"},
                        {"nl", "Korvane-bestelprogramma"},
                        {"fr", "Programme de commande Korvane"}};
    launcher.categories = "Office;";
    const auto text = DesktopEntryText(launcher);
    ASSERT_TRUE(text);
    test::WriteFile(tmp / "KORVANE.desktop", *text);
    EXPECT_EQ(Validate(tmp / "KORVANE.desktop"), "") << *text;
    auto keys = test::DesktopEntryKeys(*text);
    EXPECT_EQ(keys["Icon"], icon);
    EXPECT_EQ(keys["Comment"], "Korvane ordering program");
    EXPECT_EQ(keys["Comment[fr]"], "Programme de commande Korvane");
    EXPECT_EQ(keys["Categories"], "Office;");
  }
  WineLauncher bad = Korvane("/p", "/p/c");
  // A newline inside a localized comment cannot be held on one key line, so no text is produced.
  bad.comment = {{"nl", "twee\nregels"}};
  EXPECT_FALSE(DesktopEntryText(bad));
}

TEST(DesktopEntry, TextsADesktopFileCannotHoldMeanNoLauncher) {
  // A raw line break, a tab, a byte that is not valid UTF-8 on its own and the DEL control byte
  // are refused, in the prefix and in the folder alike.
  const char* prefixes[] = {"/tmp/line\nbreak", "/tmp/tab\there", "/tmp/latin\xE9", "/tmp/\x7F"};
  for (const char* prefix : prefixes)
    EXPECT_FALSE(DesktopEntryText(Korvane(prefix, "/tmp/x"))) << prefix;
  EXPECT_FALSE(DesktopEntryText(Korvane("/tmp/x", "/tmp/bad\xFF")));
}

TEST(DesktopLauncher, WrittenExecutableIntoAFolderMadeForIt) {
  test::TempDir tmp;
  const fs::path desktop = tmp / "home" / "Bureau";
  ASSERT_TRUE(WriteDesktopLauncher(desktop, Korvane("/p", "/p/drive_c/KORVANEMAIN")));
  const fs::path file = desktop / "KORVANE.desktop";
  EXPECT_EQ(test::ReadFile(file), *DesktopEntryText(Korvane("/p", "/p/drive_c/KORVANEMAIN")));
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // Execute is granted exactly where read is: the read bits shifted right by two are the execute
  // bits.
  EXPECT_EQ(info.st_mode & 0111, (info.st_mode & 0444) >> 2);
  EXPECT_NE(info.st_mode & S_IXUSR, 0u);

  // An older launcher is replaced and made executable as well.
  test::WriteFile(file, "old");
  fs::permissions(file, fs::perms(0640));
  ASSERT_TRUE(WriteDesktopLauncher(desktop, Korvane("/q", "/q/drive_c/KORVANEMAIN")));
  // The file's 0640 has read bits 0440, shifted right by two giving 0110, so the rewritten file
  // should be 0750.
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0750));
  EXPECT_NE(test::ReadFile(file).find("WINEPREFIX=\"/q\""), std::string::npos);
}

TEST(DesktopLauncher, NothingWrittenWhereItCannotBe) {
  test::TempDir tmp;
  test::WriteFile(tmp / "file", "not a folder");
  // The parent is a regular file, so the Desktop folder cannot be made beneath it.
  EXPECT_FALSE(WriteDesktopLauncher(tmp / "file" / "Desktop", Korvane("/p", "/p/c")));
  EXPECT_FALSE(WriteDesktopLauncher(tmp / "Desktop", Korvane("/p\n", "/p/c")));
  // The refused text must leave no launcher file behind in the Desktop folder.
  EXPECT_FALSE(fs::exists(tmp / "Desktop" / "KORVANE.desktop"));
}

}  // namespace
}  // namespace setup
