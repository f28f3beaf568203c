// Unzip's cases that only Linux has: links planted by Info-ZIP zip's -y and Unix link
// entries, and a FIFO in the archive's place.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include "ZipFixture.h"
#include "engine/DelZipEngine.h"
#include "support/ChildProcess.h"

namespace fs = std::filesystem;

namespace setup::test {
namespace {

using UnzipTest = ZipFixture;

// Links are never made: a stored link becomes a plain file, so nothing can be routed
// through it.
TEST_F(UnzipTest, SymbolicLinkEntriesBecomePlainFiles) {
  const fs::path outside = prefix_.Path() / "outside";
  fs::create_directories(outside);
  const fs::path source = prefix_.Path() / "linked";
  fs::create_directories(source);
  fs::create_symlink(outside, source / "link");
  WriteFile(source / "ok.txt", "ok");
  ASSERT_EQ(
      RunCommand({"zip", "-q", "-y", "-r", Native("links.zip").string(), "."}, source.string()), 0);
  EXPECT_EQ(UnzipMessage(zip_, files_, "C:\\KORVANEMAIN\\links.zip"), "");
  EXPECT_FALSE(fs::is_symlink(Native("link")));
  EXPECT_EQ(ReadFile(Native("link")), outside.string());

  fs::remove(Native("link"));
  MakeRawZip(Native("hostile.zip"),
             {{"esc", outside.string(), 0, S_IFLNK | 0777}, {"esc/evil.txt", "x"}});
  const std::string message = UnzipMessage(zip_, files_, "C:\\KORVANEMAIN\\hostile.zip");
  EXPECT_EQ(message.rfind("Unzip Error:", 0), 0u);
  EXPECT_EQ(zip_.ErrCode(), DZ_ERR_WRITE);
  EXPECT_EQ(zip_.ErrMessage(),
            "Cannot create esc\\evil.txt: a file stands where a folder of its path belongs");
  EXPECT_FALSE(fs::is_symlink(Native("esc")));
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_TRUE(fs::exists(Native("hostile.zip")));
}

// A FIFO would hold an open that waits for a writer for ever.
TEST_F(UnzipTest, AFifoInTheArchivesPlaceIsNoArchive) {
  ASSERT_EQ(::mkfifo(Native("pipe.zip").c_str(), 0600), 0);
  EXPECT_EQ(UnzipMessage(zip_, files_, "C:\\KORVANEMAIN\\pipe.zip"),
            "Unzip Error:" + std::to_string(DZ_ERR_OPEN_ARCHIVE | ZIP_ER_NOZIP << 8) +
                ": Cannot open archive C:\\KORVANEMAIN\\pipe.zip: it is not a ZIP archive");
  EXPECT_TRUE(fs::exists(Native("pipe.zip")));
}

}  // namespace
}  // namespace setup::test
