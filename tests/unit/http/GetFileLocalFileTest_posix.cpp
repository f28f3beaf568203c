// What a download does to what stands under its name before it begins, where POSIX
// has its own kinds of entries: a file another process holds an advisory lock on, and
// symbolic links, hard links and FIFOs planted under the name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/base/Exception.h"
#include "transfer/GetFile.h"
#include "unit/http/DownloadFixture.h"
#include "unit/http/ScriptedServer.h"

namespace setup::test {
namespace {

const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

using GetFileRequestTest = DownloadTest;

TEST_F(GetFileRequestTest, FileInUseIsLeftAsItWas) {
  ScriptedServer server({{kOk}});
  WriteFile(LocalFile(), "held by another installer");
  const int holder = ::open(LocalFile().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  EXPECT_THROW(GetFile(http_, files_, server.BaseUrl(), "main.zip", kLocalPath), EFCreateError);
  ::close(holder);
  EXPECT_EQ(ReadFile(LocalFile()), "held by another installer");
  EXPECT_EQ(server.Connections(), 0);
}

// What is planted under the download's name (a symbolic link, a hard link, a FIFO) is
// replaced by the download: nothing is written through it, nothing waits on it.
TEST_F(GetFileRequestTest, PlantedEntriesUnderTheNameAreReplacedNotWrittenThrough) {
  const std::filesystem::path outside = prefix_.Path() / "outside.txt";
  struct Case {
    const char* what;
    std::function<void()> plant;
    bool outsideStays;  // else it must not come into being
  };
  const Case cases[] = {
      {"a symbolic link", [&] { std::filesystem::create_symlink(outside, LocalFile()); }, true},
      {"a dangling symbolic link",
       [&] {
         std::filesystem::remove(outside);
         std::filesystem::create_symlink(outside, LocalFile());
       },
       false},
      {"a hard link", [&] { std::filesystem::create_hard_link(outside, LocalFile()); }, true},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(LocalFile().c_str(), 0600), 0); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(LocalFile());
    WriteFile(outside, "the user's own");
    c.plant();
    ScriptedServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\ndownload"}});
    EXPECT_EQ(Download(server.BaseUrl()), "");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(LocalFile())));
    EXPECT_EQ(ReadFile(LocalFile()), "download");
    if (c.outsideStays)
      EXPECT_EQ(ReadFile(outside), "the user's own");
    else
      EXPECT_FALSE(std::filesystem::exists(outside));
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(InstallFolder()), {}), 1);
  }
}

}  // namespace
}  // namespace setup::test
