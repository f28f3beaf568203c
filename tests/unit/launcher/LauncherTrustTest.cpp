#include "platform/launcher/LauncherTrust_posix.h"

#include <gtest/gtest.h>

#include "support/FixtureChecks.h"
#include "unit/launcher/SessionBus.h"

namespace fs = std::filesystem;

namespace setup::test {
namespace {

// sha256sum's digest of a file, as the desktop compares it.
std::string Sha256Sum(const fs::path& file) {
  const std::string command = "sha256sum '" + file.string() + "'";
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    ::pclose(pipe);
  }
  return output.substr(0, output.find(' '));
}

// Under a session with GIO's metadata store, both desktops' marks are set and read back
// by gio itself, the checksum being the file's own.
TEST(LauncherTrust, BothMarksAreSetWhereTheSessionKeepsThem) {
  SETUP_REQUIRE_PEER(HaveGioMetadataStore() && HaveProgram("sha256sum"),
                     "dbus-daemon, gio with gvfs's metadata store, or sha256sum");
  TempDir folder;
  const fs::path launcher = folder / "KORVANE.desktop";
  WriteFile(launcher, "[Desktop Entry]\nType=Application\nName=KORVANE\nExec=true\n");
  SessionBus bus;
  ASSERT_TRUE(bus.Started());
  const TrustOutcome trust = MarkLauncherTrusted(launcher);
  EXPECT_TRUE(trust.marked) << trust.detail;
  const std::string digest = Sha256Sum(launcher);
  ASSERT_EQ(digest.size(), 64u);
  EXPECT_EQ(trust.detail, "metadata::trusted=true, metadata::xfce-exe-checksum=" + digest);
  EXPECT_EQ(SessionBus::Attribute(launcher, "metadata::trusted"), "true");
  EXPECT_EQ(SessionBus::Attribute(launcher, "metadata::xfce-exe-checksum"), digest);
}

// Where no session offers the store, nothing is tried, and the reason is given.
TEST(LauncherTrust, SkippedWhereNothingKeepsTheMarks) {
  TempDir folder;
  const fs::path launcher = folder / "KORVANE.desktop";
  WriteFile(launcher, "[Desktop Entry]\n");
  fs::create_directories(folder / "runtime");
  fs::create_directories(folder / "bin");
  {
    const ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", (folder / "runtime").string());
    EXPECT_FALSE(SessionBusOffered());
    const TrustOutcome trust = MarkLauncherTrusted(launcher);
    EXPECT_FALSE(trust.marked);
    if (HaveProgram("gio")) {
      EXPECT_EQ(trust.detail, "no D-Bus session, which GIO's metadata store needs");
    }
  }
  {
    const ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    const ScopedEnvironment path("PATH", (folder / "bin").string());
    const TrustOutcome trust = MarkLauncherTrusted(launcher);
    EXPECT_FALSE(trust.marked);
    EXPECT_EQ(trust.detail, "no gio on PATH, so no desktop's trust mark can be set");
  }
}

// A bus that is named but does not answer: gio says so, and the run ends.
TEST(LauncherTrust, ABusThatIsNotThereIsAFailureWithGiosWords) {
  SETUP_REQUIRE_PEER(HaveProgram("gio"), "gio");
  TempDir folder;
  const fs::path launcher = folder / "KORVANE.desktop";
  WriteFile(launcher, "[Desktop Entry]\n");
  const ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS",
                                  "unix:path=" + (folder / "no-bus").string());
  const TrustOutcome trust = MarkLauncherTrusted(launcher);
  EXPECT_FALSE(trust.marked);
  EXPECT_TRUE(trust.detail.starts_with("gio set metadata::trusted failed")) << trust.detail;
}

}  // namespace
}  // namespace setup::test
