#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include "platform/base/Exception.h"
#include "support/TempDir.h"

namespace setup {
namespace {

constexpr const char* kShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// A hive as Wine writes it, with the values of every kind the desktop lookup may meet.
const std::string kHive =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n"
    "\n"
    "#arch=win32\n"
    "\n"
    "[Control Panel\\\\Desktop] 1700000000\n"
    "#time=1da0000000000000\n"
    "\"Wallpaper\"=\"\"\n"
    "\n"
    "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders] 1700000000\n"
    "#time=1da0000000000000\n"
    "\"Desktop\"=\"C:\\\\users\\\\jan\\\\Bureaublad\"\n"
    "\"Personal\"=str(2):\"%USERPROFILE%\\\\Documenten\"\n"
    "\"Quoted\"=\"a \\\"b\\\" \\xe9t\\xe9\\0rest\"\n"
    "\"Raw\"=\"Données\"\n"
    "\"Number\"=dword:0000000a\n"
    "\"Binary\"=hex:01,02,\\\n"
    "  03\n"
    "\"Multi\"=str(7):\"a\\0b\\0\"\n"
    "\"HexText\"=hex(2):43,00,3a,00,5c,00,\\\n"
    "  58,00,00,00\n"
    "@=\"default\"\n"
    "\n"
    "[Software\\\\Wine\\\\Deep\\\\Key] 1700000000\n";

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { test::WriteFile(hive_, kHive); }
  test::TempDir prefix_;
  std::filesystem::path hive_ = prefix_ / "user.reg";
  FileSystem files_{prefix_.Path()};
};

TEST_F(RegistryTest, StringValuesAsStored) {
  TRegistry registry(files_);
  EXPECT_EQ(registry.RootKey(), HKEY_CURRENT_USER);
  ASSERT_TRUE(registry.OpenKey(kShellFolders, true));
  const std::pair<const char*, const char*> cases[] = {
      {"Desktop", "C:\\users\\jan\\Bureaublad"},
      {"desktop", "C:\\users\\jan\\Bureaublad"},
      {"Personal", "%USERPROFILE%\\Documenten"},  // expandable, not expanded
      {"Quoted", "a \"b\" été"},                  // cut at the NUL
      {"Raw", "Données"},
      {"HexText", "C:\\X"},
      {"", "default"},
      {"Missing", ""},
  };
  for (const auto& [name, text] : cases) EXPECT_EQ(registry.ReadString(name), text) << name;
  EXPECT_EQ(test::ReadFile(hive_), kHive);
}

TEST_F(RegistryTest, OtherTypesAreRefused) {
  TRegistry registry(files_);
  ASSERT_TRUE(registry.OpenKey(kShellFolders, false));
  for (const char* name : {"Number", "Binary", "Multi"}) {
    try {
      registry.ReadString(name);
      ADD_FAILURE() << name << " was read as a text";
    } catch (const ERegistryException& error) {
      EXPECT_EQ(error.Message(), std::string("Invalid data type for '") + name + "'");
    }
  }
}

TEST_F(RegistryTest, KeysMatchWithoutCaseAndImplicitParentsExist) {
  const std::pair<const char*, bool> cases[] = {
      {"SOFTWARE\\microsoft\\windows\\currentversion\\explorer\\shell folders", true},
      {"\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\", true},
      {"Software\\Wine", true},  // only a key below it has a section
      {"Software\\Win", false},
      {"Control Panel\\Desktop\\Colors", false},
  };
  for (const auto& [key, exists] : cases) {
    TRegistry registry(files_);
    EXPECT_EQ(registry.OpenKey(key, false), exists) << key;
  }
  EXPECT_EQ(test::ReadFile(hive_), kHive);
}

TEST_F(RegistryTest, RelativeKeysOpenBelowTheOpenKey) {
  TRegistry registry(files_);
  ASSERT_TRUE(registry.OpenKey("Software\\Microsoft\\Windows", false));
  ASSERT_TRUE(registry.OpenKey("CurrentVersion\\Explorer\\Shell Folders", false));
  EXPECT_EQ(registry.CurrentPath(), kShellFolders);
  EXPECT_EQ(registry.ReadString("Desktop"), "C:\\users\\jan\\Bureaublad");
}

TEST_F(RegistryTest, CreatingAKeyAddsOnlyItsSection) {
  const std::string before =
      "WINE REGISTRY Version 2\n"
      "\n"
      "[Control Panel\\\\Desktop] 1700000000\n"
      "\"Wallpaper\"=\"\"";  // no line end at the end of the file
  test::WriteFile(hive_, before);
  TRegistry registry(files_);
  ASSERT_TRUE(registry.OpenKey(kShellFolders, true));
  EXPECT_EQ(registry.ReadString("Desktop"), "");
  const std::string after = test::ReadFile(hive_);
  ASSERT_EQ(after.substr(0, before.size()), before);
  const std::string added = after.substr(before.size());
  EXPECT_EQ(
      added.rfind("\n\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell "
                  "Folders] ",
                  0),
      0u)
      << added;
  EXPECT_NE(added.find("\n#time="), std::string::npos);

  // The key persists: a second access finds it without creating it again.
  for (bool canCreate : {false, true}) {
    TRegistry again(files_);
    EXPECT_TRUE(again.OpenKey(kShellFolders, canCreate));
  }
  EXPECT_EQ(test::ReadFile(hive_), after);
}

TEST_F(RegistryTest, MissingKeyWithoutCreateLeavesTheHive) {
  test::WriteFile(hive_, "WINE REGISTRY Version 2\n");
  TRegistry registry(files_);
  EXPECT_FALSE(registry.OpenKey(kShellFolders, false));
  EXPECT_EQ(test::ReadFile(hive_), "WINE REGISTRY Version 2\n");
}

TEST_F(RegistryTest, MissingHive) {
  std::filesystem::remove(hive_);
  TRegistry registry(files_);
  EXPECT_FALSE(registry.OpenKey(kShellFolders, false));
  EXPECT_FALSE(std::filesystem::exists(hive_));
  // Created with the key, as Wine would read it.
  ASSERT_TRUE(registry.OpenKey(kShellFolders, true));
  EXPECT_EQ(test::ReadFile(hive_).rfind("WINE REGISTRY Version 2\n\n[Software\\\\Microsoft", 0),
            0u);
  // A prefix that does not exist cannot get one.
  FileSystem nowhere(prefix_ / "missing");
  TRegistry lost(nowhere);
  EXPECT_FALSE(lost.OpenKey(kShellFolders, true));
}

TEST_F(RegistryTest, UnknownRootOpensNothing) {
  TRegistry registry(files_);
  registry.SetRootKey(0x80000003);  // HKEY_USERS has no hive here
  EXPECT_FALSE(registry.OpenKey(kShellFolders, true));
  EXPECT_EQ(test::ReadFile(hive_), kHive);
}

}  // namespace
}  // namespace setup
