#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/base/Exception.h"
#include "platform/base/FileSystem.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace setup {
namespace {

// Restores the current folder after a test moved it.
class CurrentFolder {
 public:
  explicit CurrentFolder(const fs::path& to) : saved_(fs::current_path()) { fs::current_path(to); }
  ~CurrentFolder() { fs::current_path(saved_); }

 private:
  fs::path saved_;
};

class FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(tmp_ / "drive_c");
    fs::create_directories(tmp_ / "drive_d");
    fs::create_directories(tmp_ / "dosdevices");
    fs::create_directory_symlink("../drive_c", tmp_ / "dosdevices" / "c:");
    fs::create_directory_symlink("../drive_d", tmp_ / "dosdevices" / "d:");
    fs::create_symlink("/dev/null", tmp_ / "dosdevices" / "c::");
    fs::create_symlink("../missing", tmp_ / "dosdevices" / "e:");
    test::WriteFile(tmp_ / "dosdevices" / "f:", "not a folder");
  }
  test::TempDir tmp_;
};

TEST_F(FileSystemTest, FixedDrivesAreTheFolderEntriesOfDosdevices) {
  FileSystem files(tmp_.Path());
  ASSERT_EQ(files.FixedDrives().size(), 2u);
  EXPECT_EQ(files.FixedDrives()[0].letter, 'C');
  EXPECT_EQ(files.FixedDrives()[0].root, fs::canonical(tmp_ / "drive_c"));
  EXPECT_EQ(files.FixedDrives()[1].letter, 'D');
}

TEST_F(FileSystemTest, WithoutDosdevicesThereIsOneDriveC) {
  test::TempDir bare;
  FileSystem files(bare.Path());
  ASSERT_EQ(files.FixedDrives().size(), 1u);
  EXPECT_EQ(files.FixedDrives()[0].letter, 'C');
  EXPECT_EQ(files.FixedDrives()[0].root, bare.Path() / "drive_c");
}

TEST_F(FileSystemTest, WindowsPathsBecomeNativePaths) {
  FileSystem files(tmp_.Path());
  const fs::path c = fs::canonical(tmp_ / "drive_c");
  fs::create_directories(c / "KorvaneMain");
  CurrentFolder cwd(tmp_ / "drive_d");
  const fs::path d = fs::canonical(tmp_ / "drive_d");
  const std::pair<std::string, std::optional<fs::path>> cases[] = {
      {"C:\\KORVANEMAIN\\main.zip", c / "KorvaneMain" / "main.zip"},  // case-insensitive match
      {"c:\\new\\x", c / "new" / "x"},
      {"C:\\a\\..\\..\\..\\b", c / "b"},  // never above the root
      {"\\DATA", d / "DATA"},             // the current drive
      {"\\", d},
      {"rel\\x", d / "rel" / "x"},
      {"Z:\\x", std::nullopt},
      {"\\\\server\\share", std::nullopt},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(files.ToNative(in), out) << in;
  EXPECT_EQ(files.CurrentDrive(), 'D');
}

TEST_F(FileSystemTest, NativePathsBecomeWindowsPaths) {
  FileSystem files(tmp_.Path());
  fs::create_directories(tmp_ / "drive_c" / "Sub" / "Dir");
  EXPECT_EQ(files.ToWindows(tmp_ / "drive_c" / "Sub" / "Dir"), "C:\\Sub\\Dir");
  EXPECT_EQ(files.ToWindows(tmp_ / "drive_d"), "D:\\");
  EXPECT_EQ(files.ToWindows("/"), std::nullopt);
}

TEST_F(FileSystemTest, FileOperations) {
  FileSystem files(tmp_.Path());
  EXPECT_FALSE(files.DirectoryExists("C:\\A\\B"));
  EXPECT_TRUE(files.ForceDirectories("C:\\A\\B\\"));
  EXPECT_TRUE(files.DirectoryExists("C:\\A\\B\\"));
  EXPECT_TRUE(files.DirectoryExists("c:\\a\\b"));
  EXPECT_FALSE(files.FileExists("C:\\A\\B"));  // a folder is no file
  test::WriteFile(tmp_ / "drive_c" / "A" / "f.txt", "x");
  EXPECT_TRUE(files.FileExists("C:\\A\\F.TXT"));
  EXPECT_FALSE(files.DeleteFile("C:\\A\\B"));
  EXPECT_TRUE(files.DeleteFile("C:\\A\\f.txt"));
  EXPECT_FALSE(files.FileExists("C:\\A\\f.txt"));
  EXPECT_FALSE(files.ForceDirectories("Q:\\x"));
  EXPECT_THROW(files.ForceDirectories(""), Exception);
  test::WriteFile(tmp_ / "drive_c" / "file", "x");
  EXPECT_FALSE(files.ForceDirectories("C:\\file\\sub"));
}

}  // namespace
}  // namespace setup
