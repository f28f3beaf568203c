#include "platform/log/LogFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace setup::test {
namespace {

class LogFolder : public ::testing::Test {
 protected:
  LogFolder() {
    const char* user = std::getenv("USER");
    if (user) savedUser_ = user;
    setenv("USER", "tester", 1);
    fs::create_directories(prefix_ / "dosdevices");
    fs::create_directories(prefix_ / "drive_c");
    fs::create_directories(prefix_ / "drive_d");
    fs::create_directory_symlink("../drive_c", prefix_ / "dosdevices" / "c:");
    fs::create_directory_symlink("../drive_d", prefix_ / "dosdevices" / "d:");
  }
  ~LogFolder() override {
    if (savedUser_)
      setenv("USER", savedUser_->c_str(), 1);
    else
      unsetenv("USER");
  }
  void Environment(const std::string& temp) {
    WriteFile(prefix_ / "user.reg",
              "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n"
              "#arch=win64\n\n[Environment] 1700000000\n#time=1d9a0000000000\n"
              "\"TEMP\"=" +
                  temp + "\n\"TMP\"=" + temp + "\n\n");
  }
  std::optional<fs::path> Folder() { return SetupLogFolder(FileSystem(prefix_)); }

  TempDir tmp_;
  fs::path prefix_ = tmp_.Path() / "prefix";
  fs::path profile_ = prefix_ / "drive_c" / "users" / "tester";
  fs::path wine8Temp_ = profile_ / "Temp";
  fs::path appDataTemp_ = profile_ / "AppData" / "Local" / "Temp";
  std::optional<std::string> savedUser_;
};

TEST_F(LogFolder, TheUsersTempValueWinsOverTheUsualFolders) {
  fs::create_directories(wine8Temp_);
  fs::create_directories(appDataTemp_);
  Environment(R"("C:\\users\\tester\\AppData\\Local\\Temp")");
  EXPECT_EQ(Folder(), appDataTemp_);
}

TEST_F(LogFolder, TheUsersTempValueWithReferences) {
  fs::create_directories(appDataTemp_);
  Environment(R"(str(2):"%USERPROFILE%\\AppData\\Local\\Temp")");
  EXPECT_EQ(Folder(), appDataTemp_);
}

TEST_F(LogFolder, AnExistingPlainFolderOnAnotherDrive) {
  fs::create_directories(prefix_ / "drive_d" / "Temp");
  Environment(R"("D:\\Temp")");
  EXPECT_EQ(Folder(), prefix_ / "drive_d" / "Temp");
}

TEST_F(LogFolder, WinesOwnFolderWhenTheValueCannotBeUsed) {
  // Each value falls back to the folder Wine 8 makes, created when missing.
  for (const std::string value :
       {R"(str(2):"%TEMPROOT%\\Temp")", R"("D:\\Missing")", R"("relative\\Temp")",
        R"(dword:00000001)", R"(str(2):"%USERPROFILE")", R"("Q:\\Temp")"}) {
    fs::remove_all(prefix_ / "drive_c" / "users");
    Environment(value);
    EXPECT_EQ(Folder(), wine8Temp_) << value;
    EXPECT_TRUE(fs::is_directory(wine8Temp_)) << value;
  }
}

TEST_F(LogFolder, WithoutRegistryAnExistingFolderBelowAppDataServes) {
  fs::create_directories(appDataTemp_);
  EXPECT_EQ(Folder(), appDataTemp_);
  EXPECT_FALSE(fs::exists(wine8Temp_));
}

TEST_F(LogFolder, NoRegistryAtAll) {
  EXPECT_EQ(Folder(), wine8Temp_);
}

TEST_F(LogFolder, NoFolderWhenDriveCCannotTakeIt) {
  WriteFile(prefix_ / "drive_c" / "users", "a file where the folder should be");
  EXPECT_EQ(Folder(), std::nullopt);
}

// Links planted in the prefix never take the log, or a folder made for it, elsewhere:
// the log goes to a usable folder inside the prefix, or nowhere.
TEST_F(LogFolder, PlantedLinksLeadNoFolderOutOfThePrefix) {
  const fs::path outside = tmp_.Path() / "outside";
  struct Case {
    const char* what;
    std::function<void()> plant;
    std::optional<fs::path> folder;
  };
  const Case cases[] = {
      {"the user's folder is a link",
       [&] {
         fs::create_directories(prefix_ / "drive_c" / "users");
         fs::create_directory_symlink(outside, profile_);
       },
       std::nullopt},
      {"the users folder is a link",
       [&] { fs::create_directory_symlink(outside, prefix_ / "drive_c" / "users"); }, std::nullopt},
      {"the Temp folder is a link out",
       [&] {
         fs::create_directories(profile_);
         fs::create_directory_symlink(outside, wine8Temp_);
       },
       std::nullopt},
      {"the TEMP value names a drive outside the prefix",
       [&] {
         fs::create_directories(outside / "Temp");
         fs::remove(prefix_ / "dosdevices" / "d:");
         fs::create_directory_symlink(outside, prefix_ / "dosdevices" / "d:");
         Environment(R"("D:\Temp")");
       },
       wine8Temp_},
      {"drive C itself leads out of the prefix, with no Temp folder",
       [&] {
         fs::remove(prefix_ / "dosdevices" / "c:");
         fs::create_directory_symlink(outside, prefix_ / "dosdevices" / "c:");
       },
       std::nullopt},
      {"a link that stays inside the prefix serves",
       [&] {
         fs::create_directories(prefix_ / "drive_d" / "Temp");
         fs::create_directories(profile_);
         fs::create_directory_symlink(prefix_ / "drive_d" / "Temp", wine8Temp_);
       },
       wine8Temp_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(prefix_ / "drive_c" / "users");
    fs::remove(prefix_ / "user.reg");
    fs::remove_all(outside);
    fs::create_directories(outside);
    c.plant();
    const auto before = std::distance(fs::recursive_directory_iterator(outside), {});
    EXPECT_EQ(Folder(), c.folder);
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(outside), {}), before);
    fs::remove(prefix_ / "dosdevices" / "d:");
    fs::create_directory_symlink("../drive_d", prefix_ / "dosdevices" / "d:");
    fs::remove(prefix_ / "dosdevices" / "c:");
    fs::create_directory_symlink("../drive_c", prefix_ / "dosdevices" / "c:");
  }
}

// A prefix Wine has not made yet (no dosdevices folder) gets nothing put into it.
TEST_F(LogFolder, NothingIsMadeInAPrefixNotMadeYet) {
  fs::remove_all(prefix_ / "dosdevices");
  const auto before = std::distance(fs::recursive_directory_iterator(prefix_), {});
  EXPECT_EQ(Folder(), std::nullopt);
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(prefix_), {}), before);
  fs::remove_all(prefix_);
  EXPECT_EQ(Folder(), std::nullopt);
  EXPECT_FALSE(fs::exists(prefix_));
}

TEST(WineUserName, ANameThatLeadsOutOfTheUsersFolderIsNone) {
  const char* saved = std::getenv("USER");
  const std::string keep = saved ? saved : "";
  for (const char* name : {"..", "a/b", "a\\b", "c:"}) {
    setenv("USER", name, 1);
    EXPECT_EQ(WineUserName(), "") << name;
  }
  setenv("USER", "tester", 1);
  EXPECT_EQ(WineUserName(), "tester");
  if (saved)
    setenv("USER", keep.c_str(), 1);
  else
    unsetenv("USER");
}

}  // namespace
}  // namespace setup::test
