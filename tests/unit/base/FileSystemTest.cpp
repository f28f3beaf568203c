#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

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

// A prefix Wine never made has no drive, and no path text leads into it, so that nothing
// is written there; once Wine has made it, a rescan finds its drives.
TEST_F(FileSystemTest, WithoutDosdevicesThereIsNoDriveUntilWineMadeThePrefix) {
  test::TempDir home;
  const fs::path prefix = home / ".wine";
  FileSystem files(prefix);
  EXPECT_FALSE(files.HasPrefix());
  EXPECT_TRUE(files.FixedDrives().empty());
  for (const char* path : {"C:\\KORVANEMAIN", "\\KORVANEMAIN", "KORVANEMAIN"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(files.ToNative(path), std::nullopt);
    EXPECT_FALSE(files.ForceDirectories(path));
  }
  EXPECT_FALSE(fs::exists(prefix));

  fs::create_directories(prefix / "drive_c");
  EXPECT_TRUE(files.FixedDrives().empty());  // a drive folder alone is no drive
  fs::create_directories(prefix / "dosdevices");
  fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
  EXPECT_TRUE(files.HasPrefix());
  files.Rescan();
  ASSERT_EQ(files.FixedDrives().size(), 1u);
  EXPECT_EQ(files.FixedDrives()[0].letter, 'C');
  EXPECT_EQ(files.FixedDrives()[0].root, fs::canonical(prefix / "drive_c"));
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

// Started from a folder that no drive holds, the program's current drive is C: and
// relative texts start at its root; a backslash never ends up inside a native name.
TEST_F(FileSystemTest, CurrentFolderOutsideEveryDrive) {
  FileSystem files(tmp_.Path());
  const fs::path c = fs::canonical(tmp_ / "drive_c");
  test::TempDir elsewhere;
  CurrentFolder cwd(elsewhere.Path());
  EXPECT_EQ(files.CurrentDrive(), 'C');
  const std::pair<std::string, std::optional<fs::path>> cases[] = {
      {"GEGEVENS\\DATA", c / "GEGEVENS" / "DATA"},
      {"GEGEVENS\\", c / "GEGEVENS"},
      {"%USERPROFILE%\\Desktop\\KORVANE.lnk", c / "%USERPROFILE%" / "Desktop" / "KORVANE.lnk"},
      {".\\a\\..\\..\\b", c / "b"},
      {"\\DATA", c / "DATA"},
      {"", c},
      {"D:\\x", fs::canonical(tmp_ / "drive_d") / "x"},
  };
  for (const auto& [in, out] : cases) {
    const auto native = files.ToNative(in);
    EXPECT_EQ(native, out) << in;
    if (native) {
      for (const auto& part : *native) EXPECT_EQ(part.string().find('\\'), std::string::npos) << in;
    }
  }

  // Folders made from relative texts land on C:, and nothing in the current folder.
  EXPECT_TRUE(files.ForceDirectories("GEGEVENS\\DATA"));
  EXPECT_TRUE(fs::is_directory(c / "GEGEVENS" / "DATA"));
  EXPECT_FALSE(files.DirectoryExists("%USERPROFILE%\\Desktop"));
  EXPECT_TRUE(fs::is_empty(elsewhere.Path()));

  // Without a drive C: there is nowhere for them.
  test::TempDir onlyD;
  fs::create_directories(onlyD / "drive_d");
  fs::create_directories(onlyD / "dosdevices");
  fs::create_directory_symlink("../drive_d", onlyD / "dosdevices" / "d:");
  EXPECT_EQ(FileSystem(onlyD.Path()).ToNative("GEGEVENS"), std::nullopt);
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

// A running program under Wine holds nothing that keeps its files from being replaced:
// no file is in use, open or not, and the question leaves it as it was.
TEST_F(FileSystemTest, NoFileIsInUseOnLinux) {
  FileSystem files(tmp_.Path());
  test::WriteFile(tmp_ / "drive_c" / "KORVANEMAIN.EXE", "program");
  std::ifstream held(tmp_ / "drive_c" / "KORVANEMAIN.EXE");
  EXPECT_FALSE(files.InUse("C:\\KORVANEMAIN.EXE"));
  EXPECT_FALSE(files.InUse("C:\\missing.dll"));
  EXPECT_EQ(test::ReadFile(tmp_ / "drive_c" / "KORVANEMAIN.EXE"), "program");
}

}  // namespace
}  // namespace setup
