// Finding a running wineserver of a prefix by the lock it holds in its folder, without
// Wine: another process holds the lock as the server would.
#include "platform/registry/WineServer_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace setup::test {
namespace {

// A child process holding a write lock on the file, as long as the object lives.
class LockHolder {
 public:
  explicit LockHolder(const fs::path& file) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = open(file.c_str(), O_RDWR | O_CREAT, 0600);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      const char answer = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
      if (write(ready[1], &answer, 1) != 1) _exit(1);
      pause();
      _exit(0);
    }
    char answer = 'n';
    locked_ = read(ready[0], &answer, 1) == 1 && answer == 'y';
    close(ready[0]);
    close(ready[1]);
  }
  ~LockHolder() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  bool Locked() const { return locked_; }

 private:
  pid_t pid_ = -1;
  bool locked_ = false;
};

class WineServerLock : public ::testing::Test {
 protected:
  // The name of the server's folder for the prefix.
  std::string ServerName() const {
    struct stat info {};
    EXPECT_EQ(stat(prefix_.Path().c_str(), &info), 0);
    char name[64];
    std::snprintf(name, sizeof name, "server-%llx-%llx",
                  static_cast<unsigned long long>(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino));
    return name;
  }
  // A folder below /tmp, removed afterwards.
  fs::path TmpFolder(const std::string& name) {
    const fs::path folder = fs::path("/tmp") / name;
    fs::create_directories(folder);
    made_.push_back(folder);
    return folder;
  }
  ~WineServerLock() override {
    for (const auto& folder : made_) fs::remove_all(folder);
  }

  TempDir prefix_;
  TempDir unique_;  // gives the test's own /tmp names
  std::vector<fs::path> made_;
};

TEST_F(WineServerLock, UpstreamFolderWithAHeldLock) {
  // Wine's own folder for this user: only this test's server folder is made in it.
  const fs::path upstream = fs::path("/tmp") / (".wine-" + std::to_string(getuid()));
  const bool existed = fs::exists(upstream);
  const fs::path server = upstream / ServerName();
  fs::create_directories(server);
  EXPECT_FALSE(WineServerRunning(prefix_.Path()));  // no lock file
  WriteFile(server / "lock", "");
  EXPECT_FALSE(WineServerRunning(prefix_.Path()));  // nobody holds it
  {
    LockHolder holder(server / "lock");
    ASSERT_TRUE(holder.Locked());
    EXPECT_TRUE(WineServerRunning(prefix_.Path()));
    EXPECT_FALSE(WineServerRunning(unique_.Path()));  // another prefix, another folder
  }
  EXPECT_FALSE(WineServerRunning(prefix_.Path()));
  fs::remove_all(existed ? server : upstream);
}

struct DebianCase {
  const char* name;
  std::string recorded;  // what <prefix>/wineserver says
  bool running;
};

class DebianFolder : public WineServerLock, public ::testing::WithParamInterface<DebianCase> {};

TEST_P(DebianFolder, NamedInThePrefixAndOnlyBelowTmp) {
  const std::string base = "wine-" + unique_.Path().filename().string();
  const fs::path server = TmpFolder(base) / ServerName();
  fs::create_directories(server);
  LockHolder holder(server / "lock");
  ASSERT_TRUE(holder.Locked());
  std::string recorded = GetParam().recorded;
  for (auto at = recorded.find("$BASE"); at != std::string::npos; at = recorded.find("$BASE"))
    recorded.replace(at, 5, base);
  WriteFile(prefix_ / "wineserver", recorded);
  EXPECT_EQ(WineServerRunning(prefix_.Path()), GetParam().running);
}

void PrintTo(const DebianCase& c, std::ostream* out) {
  *out << c.name;
}

INSTANTIATE_TEST_SUITE_P(Recorded, DebianFolder,
                         ::testing::Values(DebianCase{"Plain", "$BASE", true},
                                           DebianCase{"WithNewline", "$BASE\n", true},
                                           DebianCase{"Climbing", "../tmp/$BASE", false},
                                           DebianCase{"Absolute", "/tmp/$BASE", false},
                                           DebianCase{"Dots", "..", false},
                                           DebianCase{"Empty", "", false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A record of "." or ".." would lead to /tmp itself or to the root folder: it is refused
// even with a server's lock held where it would lead.
TEST_F(WineServerLock, ARecordLeadingOutOfItsFolderIsRefusedWhereALockIsHeld) {
  const std::pair<const char*, fs::path> cases[] = {{".", "/tmp"}, {"..", "/"}};
  for (const auto& [recorded, leadsTo] : cases) {
    SCOPED_TRACE(recorded);
    if (::access(leadsTo.c_str(), W_OK) != 0) {
      if (std::getenv("SETUP_CI")) ADD_FAILURE() << leadsTo << " cannot take a server folder";
      continue;
    }
    const fs::path server = leadsTo / ServerName();
    ASSERT_FALSE(fs::exists(server));
    fs::create_directories(server);
    made_.push_back(server);
    LockHolder holder(server / "lock");
    ASSERT_TRUE(holder.Locked());
    WriteFile(prefix_ / "wineserver", recorded);
    EXPECT_FALSE(WineServerRunning(prefix_.Path()));
  }
}

TEST_F(WineServerLock, LockThatIsNoFileIsNoServerAndNeverBlocks) {
  const std::string base = "wine-" + unique_.Path().filename().string();
  const fs::path server = TmpFolder(base) / ServerName();
  fs::create_directories(server);
  ASSERT_EQ(mkfifo((server / "lock").c_str(), 0600), 0);
  WriteFile(prefix_ / "wineserver", base);
  EXPECT_FALSE(WineServerRunning(prefix_.Path()));
  fs::remove(prefix_ / "wineserver");
  ASSERT_EQ(mkfifo((prefix_ / "wineserver").c_str(), 0600), 0);  // a FIFO as the record
  EXPECT_FALSE(WineServerRunning(prefix_.Path()));
}

}  // namespace
}  // namespace setup::test
