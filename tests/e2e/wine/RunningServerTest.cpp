// The shortcut step while a Wine session of the same prefix runs: its wineserver holds
// the registry in memory, so the step must make and read its key there.
#include "e2e/wine/WineHarness.h"
#include "platform/registry/WineServer_posix.h"

namespace fs = std::filesystem;

namespace setup::test {
namespace {

const char kShellFoldersKey[] =
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char kShellFoldersSection[] =
    "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders]";

class RunningWineServer : public WineHarness {
 protected:
  // user.reg without the shell folders key, as in a prefix that never ran the shell.
  void DropShellFolders() {
    std::string hive = ReadFile(UserHive());
    const auto at = hive.find(kShellFoldersSection);
    ASSERT_NE(at, std::string::npos);
    const auto next = hive.find("\n[", at);
    hive.erase(at, next == std::string::npos ? std::string::npos : next + 1 - at);
    WriteFile(UserHive(), hive);
  }
  // A session that has changed the registry: its server will write it back.
  void StartSession() {
    ASSERT_EQ(Wine().Run({"wineserver", "-p"}).status, 0);
    const auto added = Wine().Wine(
        {"reg", "add", "HKCU\\Software\\Korvane\\Sessie", "/v", "Open", "/d", "ja", "/f"});
    ASSERT_EQ(added.status, 0) << added.output;
    ASSERT_TRUE(WineServerRunning(Wine().Path()));
  }
  void InstallEverything() {
    Open();
    WalkToProxyPage();
    InstallProgram();
    Next();
    EXPECT_EQ(Page(), 7) << ::testing::PrintToString(Boxes());
    EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
  }
};

TEST_F(RunningWineServer, IsFoundByItsLockAndGoneWhenItEnds) {
  EXPECT_FALSE(WineServerRunning(Wine().Path()));
  StartSession();
  EXPECT_TRUE(WineServerRunning(Wine().Path()));
  Wine().StopServer();
  EXPECT_FALSE(WineServerRunning(Wine().Path()));
  EXPECT_FALSE(WineServerRunning(Drive('c')));  // another folder has no server
}

// A session that has moved the desktop: the files still name the old one.
TEST_F(RunningWineServer, ShortcutGoesToTheDesktopTheSessionKnows) {
  const std::string moved = "C:\\users\\" + Wine().User() + "\\B\xc3\xbcro";  // "Büro"
  fs::create_directories(Drive('c') / "users" / Wine().User() / "B\xc3\xbcro");
  StartSession();
  const auto set =
      Wine().Wine({"reg", "add", kShellFoldersKey, "/v", "Desktop", "/d", moved, "/f"});
  ASSERT_EQ(set.status, 0) << set.output;
  const std::string hive = ReadFile(UserHive());
  InstallEverything();
  EXPECT_TRUE(
      fs::is_regular_file(Drive('c') / "users" / Wine().User() / "B\xc3\xbcro" / "KORVANE.lnk"));
  EXPECT_FALSE(fs::exists(LinkFile()));
  EXPECT_EQ(window().ShellLink().LinkFile(), moved + "\\KORVANE.lnk");
  EXPECT_EQ(ReadFile(UserHive()), hive);  // the server writes the files, not Setup
}

// A prefix whose files lack the shell folders key: the session has made it, with the
// desktop in it.
TEST_F(RunningWineServer, ShortcutGoesToTheDesktopOfAKeyOnlyTheSessionHas) {
  DropShellFolders();
  StartSession();
  InstallEverything();
  EXPECT_TRUE(fs::is_regular_file(LinkFile()));
  EXPECT_FALSE(fs::exists(Drive('c') / "KORVANE.lnk"));
  // The server's own write of the registry, when it ends, keeps the key and the
  // session's change.
  Wine().StopServer();
  const std::string hive = ReadFile(UserHive());
  EXPECT_NE(hive.find(kShellFoldersSection), std::string::npos);
  EXPECT_NE(hive.find("[Software\\\\Korvane\\\\Sessie]"), std::string::npos);
}

}  // namespace
}  // namespace setup::test
