// Downloads onto a drive that cannot take them: a small tmpfs mounted for the test (as
// root, in a mount namespace of the test's own) holds the install folder. An endless
// body and an announced size that cannot fit both fail with the space text, leave the
// drive's reserve free and leave no partial file behind.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <fstream>

#include "platform/base/Exception.h"
#include "platform/files/FileStream.h"
#include "support/FixtureChecks.h"
#include "transfer/GetFile.h"
#include "unit/http/DownloadFixture.h"
#include "unit/http/ScriptedServer.h"

namespace setup::test {
namespace {

using After = ScriptedReply::After;

class DiskSpaceTest : public DownloadTest {
 protected:
  DiskSpaceTest() {
    // Each test runs in a process of its own: a namespace of its own keeps the mount
    // from anyone else, and from outliving a crash.
    if (::unshare(CLONE_NEWNS) == 0) ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    mounted_ = ::mount("tmpfs", InstallFolder().c_str(), "tmpfs", 0, "size=16m") == 0;
  }
  ~DiskSpaceTest() override {
    if (mounted_) ::umount2(InstallFolder().c_str(), MNT_DETACH);
  }

  std::int64_t FreeBytes() const {
    struct statvfs drive {};
    ::statvfs(InstallFolder().c_str(), &drive);
    return static_cast<std::int64_t>(drive.f_bavail) * static_cast<std::int64_t>(drive.f_frsize);
  }

  std::string Download(const ScriptedReply& reply) {
    ScriptedServer server({reply});
    try {
      GetFile(http_, files_, server.BaseUrl(), "main.zip", kLocalPath);
      return "";
    } catch (const Exception& error) {
      EXPECT_NE(dynamic_cast<const EDiskFull*>(&error), nullptr) << error.Message();
      return error.Message();
    }
  }

  static constexpr std::int64_t kDrive = 16 * 1024 * 1024;
  bool mounted_ = false;
};

TEST_F(DiskSpaceTest, EndlessBodyStopsAtTheReserve) {
  SETUP_REQUIRE_PEER(mounted_, "root, to mount a small tmpfs,");
  ScriptedReply endless{"HTTP/1.1 200 OK\r\n\r\n", After::Close, std::string(65536, 'e'),
                        std::size_t{64} << 20};
  WriteFile(LocalFile(), "left from an earlier run");

  EXPECT_EQ(Download(endless),
            "Not enough free space on the drive for C:\\KORVANEMAIN\\main.zip: the download grew "
            "past the 15 MB that may be used so that 820 KB stays free.");
  EXPECT_FALSE(std::filesystem::exists(LocalFile()));
  EXPECT_GE(FreeBytes(), SpaceKeptFree(kDrive));
  EXPECT_EQ(FreeBytes(), kDrive);
}

TEST_F(DiskSpaceTest, AnnouncedSizeThatCannotFitFailsBeforeTheFirstByte) {
  SETUP_REQUIRE_PEER(mounted_, "root, to mount a small tmpfs,");
  // Just past what may be used: the reserve itself would have to go.
  const std::int64_t tooLarge = kDrive - SpaceKeptFree(kDrive) + 1;
  ScriptedReply sized{"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(tooLarge) + "\r\n\r\n",
                      After::Close, std::string(65536, 's'), static_cast<std::size_t>(tooLarge)};
  std::int64_t worked = 0;
  http_.OnWork = [&](TIdHTTP&, TWorkMode, std::int64_t count) { worked = count; };

  EXPECT_EQ(Download(sized),
            "Not enough free space on the drive for C:\\KORVANEMAIN\\main.zip: the file needs 16 "
            "MB, but only 15 MB may be used so that 820 KB stays free.");
  EXPECT_EQ(worked, 0);
  EXPECT_FALSE(std::filesystem::exists(LocalFile()));
  EXPECT_EQ(FreeBytes(), kDrive);
}

// Another program fills the drive once the announced size was accepted: the download
// stops within the interval between two looks at the drive, says so, and leaves no file.
TEST_F(DiskSpaceTest, ADriveFilledByAnotherWriterStopsTheDownload) {
  SETUP_REQUIRE_PEER(mounted_, "root, to mount a small tmpfs,");
  const std::size_t piece = 256 * 1024;
  const std::size_t pieces = 40;
  ScriptedReply sized{"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(piece * pieces) +
                      "\r\n\r\n"};
  sized.pieces.assign(pieces, std::string(piece, 'p'));
  const std::filesystem::path other = InstallFolder() / "other-program.dat";
  sized.beforePiece = [&](std::size_t index) {
    if (index != 4) return;
    std::ofstream out(other, std::ios::binary);
    const std::string block(65536, 'o');
    while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  };
  std::int64_t worked = 0;
  http_.OnWork = [&](TIdHTTP&, TWorkMode, std::int64_t count) { worked = count; };

  const std::string message = Download(sized);
  EXPECT_TRUE(
      message.starts_with("Not enough free space on the drive for C:\\KORVANEMAIN\\main.zip: "))
      << message;
  EXPECT_LE(worked, static_cast<std::int64_t>(4 * piece + (4 << 20) + piece));
  EXPECT_FALSE(std::filesystem::exists(LocalFile()));
  std::filesystem::remove(other);
}

TEST_F(DiskSpaceTest, WhatFitsBesideTheReserveIsDownloaded) {
  SETUP_REQUIRE_PEER(mounted_, "root, to mount a small tmpfs,");
  const std::size_t fits = static_cast<std::size_t>(kDrive - SpaceKeptFree(kDrive) - 65536);
  ScriptedReply sized{"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(fits) + "\r\n\r\n" +
                      std::string(fits, 'f')};
  EXPECT_EQ(Download(sized), "");
  EXPECT_EQ(std::filesystem::file_size(LocalFile()), fits);
}

}  // namespace
}  // namespace setup::test
