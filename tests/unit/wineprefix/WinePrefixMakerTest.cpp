// Making a prefix against stand-ins for wineboot and wineserver on PATH: how each way
// out leaves the prefix folder, what the programs get, and that nothing outlives the wait.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/wineprefix/WinePrefixMaker_posix.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace setup {
namespace {

using namespace std::chrono_literals;

class WinePrefixMakerTest : public ::testing::Test {
 protected:
  WinePrefixMakerTest() {
    const char* path = std::getenv("PATH");
    if (path) savedPath_ = path;
    // The stand-ins and the few tools their scripts use: no real Wine program is found.
    fs::create_directories(tools_);
    for (const char* tool : {"mkdir", "ln", "sleep", "cat"})
      if (const auto found = Which(tool)) fs::create_symlink(*found, tools_ / tool);
    setenv("PATH", (bin_.string() + ":" + tools_.string()).c_str(), 1);
    unsetenv("WINEDLLOVERRIDES");
    Program("wineserver", "echo \"$@\" >>'" + (tmp_ / "wineserver.calls").string() + "'\n");
  }
  ~WinePrefixMakerTest() override {
    savedPath_ ? setenv("PATH", savedPath_->c_str(), 1) : unsetenv("PATH");
  }

  // A shell script on the test's PATH.
  void Program(const std::string& name, const std::string& body) {
    const fs::path file = bin_ / name;
    test::WriteFile(file, "#!/bin/sh\n" + body);
    fs::permissions(file, fs::perms::owner_all);
  }
  std::string Calls() const {
    return fs::exists(tmp_ / "wineserver.calls") ? test::ReadFile(tmp_ / "wineserver.calls") : "";
  }

  static std::optional<fs::path> Which(const char* tool) {
    for (const char* folder : {"/usr/bin", "/bin"})
      if (fs::exists(fs::path(folder) / tool)) return fs::path(folder) / tool;
    return std::nullopt;
  }

  test::TempDir tmp_;
  fs::path bin_ = (fs::create_directories(tmp_ / "bin"), tmp_ / "bin");
  fs::path tools_ = tmp_ / "tools";
  fs::path prefix_ = tmp_ / "prefix";
  std::optional<std::string> savedPath_;
  int waits_ = 0;
  std::function<bool()> keepAlive_ = [this] {
    ++waits_;
    return true;
  };
};

const char kWholePrefix[] =
    "mkdir -p \"$WINEPREFIX/drive_c\" \"$WINEPREFIX/dosdevices\"\n"
    "ln -s ../drive_c \"$WINEPREFIX/dosdevices/c:\"\n"
    "echo x >\"$WINEPREFIX/system.reg\"; echo x >\"$WINEPREFIX/user.reg\"\n";

TEST_F(WinePrefixMakerTest, WinebootMakesThePrefixAndTheServerSavesIt) {
  Program("wineboot", "echo \"$# $1 $WINEPREFIX $WINEDLLOVERRIDES\" >'" + (tmp_ / "boot").string() +
                          "'\n" + kWholePrefix);
  const PrefixOutcome outcome = MakeWinePrefix(prefix_, 30s, keepAlive_);
  EXPECT_TRUE(outcome.made) << outcome.detail;
  EXPECT_EQ(test::ReadFile(tmp_ / "boot"), "1 --init " + prefix_.string() + " mscoree,mshtml=\n");
  EXPECT_EQ(Calls(), "-w\n");
  EXPECT_TRUE(fs::is_directory(prefix_ / "dosdevices" / "c:"));
}

// A user's own DLL overrides reach Wine unchanged.
TEST_F(WinePrefixMakerTest, TheUsersOverridesStay) {
  setenv("WINEDLLOVERRIDES", "winemenubuilder.exe=d", 1);
  Program("wineboot",
          "echo \"$WINEDLLOVERRIDES\" >'" + (tmp_ / "boot").string() + "'\n" + kWholePrefix);
  EXPECT_TRUE(MakeWinePrefix(prefix_, 30s, keepAlive_).made);
  unsetenv("WINEDLLOVERRIDES");
  EXPECT_EQ(test::ReadFile(tmp_ / "boot"), "winemenubuilder.exe=d\n");
}

// A user's own WINEPREFIX is not the prefix being made: wineboot sees Setup's only, once,
// and the user's prefix is not touched.
TEST_F(WinePrefixMakerTest, TheUsersOwnPrefixIsReplacedNotAdded) {
  const fs::path users = tmp_ / "users-prefix";
  fs::create_directories(users);
  setenv("WINEPREFIX", users.c_str(), 1);
  // Counted in the environment as the program received it: a shell keeps one of two.
  Program("wineboot", "tr '\\0' '\\n' </proc/$$/environ | grep -c '^WINEPREFIX=' >'" +
                          (tmp_ / "count").string() + "'\necho \"$WINEPREFIX\" >'" +
                          (tmp_ / "boot").string() + "'\n" + kWholePrefix);
  for (const char* tool : {"tr", "grep"})
    if (const auto found = Which(tool)) fs::create_symlink(*found, tools_ / tool);
  const PrefixOutcome outcome = MakeWinePrefix(prefix_, 30s, keepAlive_);
  unsetenv("WINEPREFIX");
  EXPECT_TRUE(outcome.made) << outcome.detail;
  EXPECT_EQ(test::ReadFile(tmp_ / "count"), "1\n");
  EXPECT_EQ(test::ReadFile(tmp_ / "boot"), prefix_.string() + "\n");
  EXPECT_TRUE(fs::is_empty(users));
}

// Every failure leaves no prefix folder behind that was not there before, ends the
// prefix's server, and tells the log what happened with the end of Wine's own output.
TEST_F(WinePrefixMakerTest, AFailedPrefixLeavesNothingBehind) {
  struct Case {
    const char* name;
    std::string script;
    std::string detail;
  };
  const Case cases[] = {
      {"status",
       "mkdir -p \"$WINEPREFIX/dosdevices\"\necho 'wine: cannot find L\"kernel32\"'\n"
       "exit 3\n",
       "wineboot ended with status 3: wine: cannot find L\"kernel32\""},
      {"no drive", "mkdir -p \"$WINEPREFIX\"\n", "wineboot made no drive C: and registry"},
      {"killed", "mkdir -p \"$WINEPREFIX/dosdevices\"\nkill -9 $$\n",
       "wineboot was ended by signal 9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(tmp_ / "wineserver.calls");
    Program("wineboot", c.script);
    const PrefixOutcome outcome = MakeWinePrefix(prefix_, 30s, keepAlive_);
    EXPECT_FALSE(outcome.made);
    EXPECT_EQ(outcome.detail.rfind(c.detail, 0), 0u) << outcome.detail;
    EXPECT_FALSE(fs::exists(prefix_));
    EXPECT_EQ(Calls(), c.detail.starts_with("wineboot made") ? "-w\n" : "-k\n");
  }
  // What the user is shown: Wine's last words, not the log's wording.
  Program("wineboot",
          "echo 'first'; echo 'wine: could not create /home/x/.wine: Permission denied'\nexit 1\n");
  EXPECT_EQ(MakeWinePrefix(prefix_, 30s, keepAlive_).reason,
            "first\nwine: could not create /home/x/.wine: Permission denied");
}

// The user stops it: Wine and what it started end at once, its server is ended, and the
// folder Wine began is gone.
TEST_F(WinePrefixMakerTest, StoppingEndsWineAndRemovesTheNewFolder) {
  const fs::path childPid = tmp_ / "child.pid";
  Program("wineboot", "mkdir -p \"$WINEPREFIX/dosdevices\"\nsleep 300 &\necho $! >'" +
                          childPid.string() + "'\nwait\n");
  int calls = 0;
  const PrefixOutcome outcome =
      MakeWinePrefix(prefix_, 300s, [&] { return ++calls < 10 || !fs::exists(childPid); });
  EXPECT_FALSE(outcome.made);
  EXPECT_TRUE(outcome.stopped);
  EXPECT_EQ(outcome.reason, "");
  EXPECT_EQ(outcome.detail.rfind("wineboot was stopped", 0), 0u) << outcome.detail;
  EXPECT_FALSE(fs::exists(prefix_));
  EXPECT_EQ(Calls(), "-k\n");
  ASSERT_TRUE(fs::exists(childPid));
  const fs::path stat = "/proc/" + std::to_string(std::stoi(test::ReadFile(childPid))) + "/stat";
  if (fs::exists(stat)) {
    const std::string fields = test::ReadFile(stat);
    const std::size_t state = fields.rfind(')') + 2;
    ASSERT_LT(state, fields.size());
    EXPECT_EQ(fields[state], 'Z') << "the wineboot's child still runs: " << fields;
  }
}

// Wine gets no display, so that it puts no window of its own over the wizard.
TEST_F(WinePrefixMakerTest, WineGetsNoDisplay) {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const std::optional<std::string> savedDisplay =
      display ? std::optional<std::string>(display) : std::nullopt;
  const std::optional<std::string> savedWayland =
      wayland ? std::optional<std::string>(wayland) : std::nullopt;
  setenv("DISPLAY", ":7", 1);
  setenv("WAYLAND_DISPLAY", "wayland-7", 1);
  Program("wineboot", "echo \"[${DISPLAY-unset}] [${WAYLAND_DISPLAY-unset}]\" >'" +
                          (tmp_ / "boot").string() + "'\n" + kWholePrefix);
  const PrefixOutcome outcome = MakeWinePrefix(prefix_, 30s, keepAlive_);
  savedDisplay ? setenv("DISPLAY", savedDisplay->c_str(), 1) : unsetenv("DISPLAY");
  savedWayland ? setenv("WAYLAND_DISPLAY", savedWayland->c_str(), 1) : unsetenv("WAYLAND_DISPLAY");
  EXPECT_TRUE(outcome.made) << outcome.detail;
  EXPECT_EQ(test::ReadFile(tmp_ / "boot"), "[unset] [unset]\n");
}

TEST(LastLinesTest, KeepsTheLastPrintableLinesWithinBounds) {
  const struct {
    std::string output;
    std::string shown;
  } table[] = {
      {"", ""},
      {"\n\n  \n", ""},
      {"one\ntwo\nthree\nfour\n", "two\nthree\nfour"},
      {"a\r\nb\rc", "a\nb\nc"},
      {"\x1b[31mred\x1b[0m\tx\x07", "[31mred[0mx"},
      {"   indented", "indented"},
      {std::string(500, 'w'), std::string(160, 'w') + "..."},
  };
  for (const auto& row : table) EXPECT_EQ(LastLines(row.output), row.shown) << row.output;
}

// A wineboot that never ends is ended at the limit with what it started, while the
// caller's window was kept alive all along.
TEST_F(WinePrefixMakerTest, AHangingWinebootIsEndedAtTheLimit) {
  const fs::path childPid = tmp_ / "child.pid";
  Program("wineboot", "mkdir -p \"$WINEPREFIX/dosdevices\"\nsleep 300 &\necho $! >'" +
                          childPid.string() + "'\nwait\n");
  const PrefixOutcome outcome = MakeWinePrefix(prefix_, 1500ms, keepAlive_);
  EXPECT_FALSE(outcome.made);
  EXPECT_EQ(outcome.detail, "wineboot did not end within 1 s");
  EXPECT_GT(waits_, 0);
  EXPECT_FALSE(fs::exists(prefix_));
  // Gone, or dead and waiting for whoever reaps orphans.
  const fs::path stat = "/proc/" + std::to_string(std::stoi(test::ReadFile(childPid))) + "/stat";
  if (fs::exists(stat)) {
    const std::string fields = test::ReadFile(stat);
    const std::size_t state = fields.rfind(')') + 2;
    ASSERT_LT(state, fields.size());
    EXPECT_EQ(fields[state], 'Z') << "the wineboot's child still runs: " << fields;
  }
}

// A folder that was there before is the user's: a failure leaves it as it is.
TEST_F(WinePrefixMakerTest, AFolderThatWasThereStays) {
  test::WriteFile(prefix_ / "notes.txt", "mine");
  Program("wineboot", "exit 1\n");
  EXPECT_FALSE(MakeWinePrefix(prefix_, 30s, keepAlive_).made);
  EXPECT_EQ(test::ReadFile(prefix_ / "notes.txt"), "mine");
}

// Without wineboot on PATH, wine runs it.
TEST_F(WinePrefixMakerTest, WithoutWinebootWineRunsIt) {
  Program("wine", "echo \"$@\" >'" + (tmp_ / "wine").string() + "'\n" + kWholePrefix);
  EXPECT_TRUE(MakeWinePrefix(prefix_, 30s, keepAlive_).made);
  EXPECT_EQ(test::ReadFile(tmp_ / "wine"), "wineboot --init\n");
}

TEST_F(WinePrefixMakerTest, FindOnPathTakesExecutableFilesOnly) {
  Program("wine", "exit 0\n");
  test::WriteFile(tmp_ / "plain" / "winecfg", "not executable");
  fs::create_directories(tmp_ / "folder" / "wineboot");
  const fs::path cwd = fs::current_path();
  fs::current_path(bin_);
  // An empty entry would be the current folder, where a program of that name lies.
  setenv("PATH", (":" + (tmp_ / "plain").string() + ":" + (tmp_ / "folder").string()).c_str(), 1);
  EXPECT_EQ(FindOnPath("wine"), std::nullopt);
  EXPECT_EQ(FindOnPath("winecfg"), std::nullopt);
  EXPECT_EQ(FindOnPath("wineboot"), std::nullopt);
  setenv("PATH", ("/nowhere:" + bin_.string()).c_str(), 1);
  EXPECT_EQ(FindOnPath("wine"), bin_ / "wine");
  EXPECT_EQ(FindOnPath("../bin/wine"), std::nullopt);
  EXPECT_EQ(FindOnPath(""), std::nullopt);
  unsetenv("PATH");
  EXPECT_EQ(FindOnPath("wine"), std::nullopt);
  fs::current_path(cwd);
}

}  // namespace
}  // namespace setup
