/*
 * Tests TRegistry against a Wine user hive kept in a temporary prefix. Before each test the
 * fixture writes kHive to user.reg, and each test builds a TRegistry on that prefix's FileSystem
 * to open keys and read string values. The tests cover how key paths match (case, outer
 * separators, keys that exist only through a subkey's section), which value types ReadString reads
 * or refuses, and how Wine merges repeated sections and names. They also check that reads and
 * failed opens leave the file byte for byte as it was, that creating a key only appends its
 * section, and how a read-only file, a symlink or a FIFO at the hive path is handled.
 */
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/base/Exception.h"
#include "support/TempDir.h"

namespace setup {
namespace {

// TRegistry takes paths with single backslashes, while the hive text doubles each backslash inside
// a section header.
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

// Fixture in which every test gets its own prefix whose user.reg starts out holding kHive.
class RegistryTest : public ::testing::Test {
 protected:
  // SetUp runs after every member is built, so hive_ already names the file inside prefix_.
  void SetUp() override { test::WriteFile(hive_, kHive); }
  test::TempDir prefix_;
  // Members are initialised in declaration order, so prefix_ must stay declared before hive_ and
  // files_, which both use it.
  std::filesystem::path hive_ = prefix_ / "user.reg";
  // The comma expression runs test::MakePrefix on the directory only for its effect and passes
  // just the path to FileSystem; the inner parentheses keep it a single argument.
  FileSystem files_{(test::MakePrefix(prefix_.Path()), prefix_.Path())};
};

TEST_F(RegistryTest, StringValuesAsStored) {
  TRegistry registry(files_);
  EXPECT_EQ(registry.RootKey(), HKEY_CURRENT_USER);
  // The key already exists, so asking to create it must not write anything; the last check of this
  // test confirms that.
  ASSERT_TRUE(registry.OpenKey(kShellFolders, true));
  // Names match without regard to case ("desktop"), the empty name reads the @ default value, and
  // a missing name reads as empty text instead of raising.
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
  // The file must be unchanged after the open and every read.
  EXPECT_EQ(test::ReadFile(hive_), kHive);
}

// dword, plain hex and str(7) values are not text, so ReadString must raise, and its message must
// name the value.
TEST_F(RegistryTest, OtherTypesAreRefused) {
  TRegistry registry(files_);
  ASSERT_TRUE(registry.OpenKey(kShellFolders, false));
  for (const char* name : {"Number", "Binary", "Multi"}) {
    try {
      registry.ReadString(name);
      // Reached only if ReadString returned instead of throwing.
      ADD_FAILURE() << name << " was read as a text";
    } catch (const ERegistryException& error) {
      EXPECT_EQ(error.Message(), std::string("Invalid data type for '") + name + "'");
    }
  }
}

TEST_F(RegistryTest, KeysMatchWithoutCaseAndImplicitParentsExist) {
  // Case is ignored and a leading or trailing backslash is dropped. "Software\\Win" must not match
  // "Software\\Wine" as a prefix, and a subkey that has no section of its own is missing.
  const std::pair<const char*, bool> cases[] = {
      {"SOFTWARE\\microsoft\\windows\\currentversion\\explorer\\shell folders", true},
      {"\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\", true},
      {"Software\\Wine", true},  // only a key below it has a section
      {"Software\\Win", false},
      {"Control Panel\\Desktop\\Colors", false},
  };
  for (const auto& [key, exists] : cases) {
    // A fresh TRegistry for each case keeps a path from being resolved below a key that an earlier
    // case opened.
    TRegistry registry(files_);
    EXPECT_EQ(registry.OpenKey(key, false), exists) << key;
  }
  // None of the opens, successful or not, may touch the file.
  EXPECT_EQ(test::ReadFile(hive_), kHive);
}

TEST_F(RegistryTest, RelativeKeysOpenBelowTheOpenKey) {
  TRegistry registry(files_);
  ASSERT_TRUE(registry.OpenKey("Software\\Microsoft\\Windows", false));
  // Without a leading backslash the second path is taken as relative to the open key, so
  // CurrentPath joins the two into kShellFolders.
  ASSERT_TRUE(registry.OpenKey("CurrentVersion\\Explorer\\Shell Folders", false));
  EXPECT_EQ(registry.CurrentPath(), kShellFolders);
  EXPECT_EQ(registry.ReadString("Desktop"), "C:\\users\\jan\\Bureaublad");
}

TEST_F(RegistryTest, CreatingAKeyAddsOnlyItsSection) {
  // Without a final line end, the appended text has to start with two line ends: the first ends
  // the Wallpaper line, the second leaves a blank line before the new header.
  const std::string before =
      "WINE REGISTRY Version 2\n"
      "\n"
      "[Control Panel\\\\Desktop] 1700000000\n"
      "\"Wallpaper\"=\"\"";  // no line end at the end of the file
  test::WriteFile(hive_, before);
  TRegistry registry(files_);
  ASSERT_TRUE(registry.OpenKey(kShellFolders, true));
  // The new key has no values, so a name in it reads as empty text.
  EXPECT_EQ(registry.ReadString("Desktop"), "");
  const std::string after = test::ReadFile(hive_);
  // The old text must come back unchanged as the start of the new file.
  ASSERT_EQ(after.substr(0, before.size()), before);
  const std::string added = after.substr(before.size());
  EXPECT_EQ(
      added.rfind("\n\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell "
                  "Folders] ",
                  0),
      0u)
      << added;
  // The appended section also carries a #time option line, as Wine's own sections do.
  EXPECT_NE(added.find("\n#time="), std::string::npos);

  // The key persists: a second access finds it without creating it again.
  for (bool canCreate : {false, true}) {
    TRegistry again(files_);
    EXPECT_TRUE(again.OpenKey(kShellFolders, canCreate));
  }
  // Neither reopen appended a second section.
  EXPECT_EQ(test::ReadFile(hive_), after);
}

TEST_F(RegistryTest, MissingKeyWithoutCreateLeavesTheHive) {
  test::WriteFile(hive_, "WINE REGISTRY Version 2\n");
  TRegistry registry(files_);
  EXPECT_FALSE(registry.OpenKey(kShellFolders, false));
  EXPECT_EQ(test::ReadFile(hive_), "WINE REGISTRY Version 2\n");
}

TEST_F(RegistryTest, MissingHive) {
  // With no user.reg, an open without create fails and must not bring the file into being.
  std::filesystem::remove(hive_);
  TRegistry registry(files_);
  EXPECT_FALSE(registry.OpenKey(kShellFolders, false));
  EXPECT_FALSE(std::filesystem::exists(hive_));
  // Created with the key, as Wine would read it.
  ASSERT_TRUE(registry.OpenKey(kShellFolders, true));
  // With create, the new file starts with the version line and a blank line, followed directly by
  // the new section.
  EXPECT_EQ(test::ReadFile(hive_).rfind("WINE REGISTRY Version 2\n\n[Software\\\\Microsoft", 0),
            0u);
  // A prefix that does not exist cannot get one.
  FileSystem nowhere(prefix_ / "missing");
  // The FileSystem is rooted at a directory that does not exist, so even an open with create
  // fails.
  TRegistry lost(nowhere);
  EXPECT_FALSE(lost.OpenKey(kShellFolders, true));
}

// Hive layouts Wine reads, each ending with what the desktop lookup must find. Wine
// merges a key's sections in file order, a later value of a name winning, and keeps a
// value with malformed data as one without a type.
TEST_F(RegistryTest, LayoutsReadAsWineReadsThem) {
  // The header has no trailing number, so each case adds " 1", " 2" or nothing after it.
  const std::string key =
      "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders]";
  struct Case {
    const char* what;
    std::string body;                  // after the header line
    // An empty optional means the lookup must raise ERegistryException.
    std::optional<std::string> found;  // none: ReadString raises
  };
  // The first case builds the subkey header by dropping the closing bracket and appending
  // "\\\\Sub]". The last case expects empty text: the key opens, but the stray value before it is
  // not one of its values.
  const Case cases[] = {
      {"a subkey's section first",
       key.substr(0, key.size() - 1) + "\\\\Sub] 1\n\"x\"=\"y\"\n" + key +
           " 1\n\"Desktop\"=\"C:\\\\Bureau\"\n",
       "C:\\Bureau"},
      {"two sections merged",
       key + " 1\n\"Desktop\"=\"C:\\\\Old\"\n\"Personal\"=\"P\"\n" +
           "[Other] 1\n\"Desktop\"=\"no\"\n" + key + " 2\n\"Desktop\"=\"C:\\\\New\"\n",
       "C:\\New"},
      {"a value only in the first of two sections",
       key + " 1\n\"Desktop\"=\"C:\\\\First\"\n" + key + " 2\n\"Personal\"=\"P\"\n", "C:\\First"},
      {"the later of two lines in one section", key + "\n\"Desktop\"=\"A\"\n\"desktop\"=\"B\"\n",
       "B"},
      {"a key spelled in another case",
       "[software\\\\MICROSOFT\\\\windows\\\\currentversion\\\\"
       "explorer\\\\shell folders] 1\n\"Desktop\"=\"C:\\\\X\"\n",
       "C:\\X"},
      {"str:", key + " 1\n\"Desktop\"=str:\"C:\\\\Bureau\"\n", "C:\\Bureau"},
      {"leading blanks", "  " + key + " 1\n \t\"Desktop\"=\"C:\\\\Bureau\"\n  #time=1\n",
       "C:\\Bureau"},
      {"blanks around the equals sign", key + "\n\"Desktop\" = \"C:\\\\Bureau\"\n", "C:\\Bureau"},
      {"a comment that ends in a backslash", key + "\n;; note \\\n\"Desktop\"=\"C:\\\\Bureau\"\n",
       "C:\\Bureau"},
      {"an option that ends in a backslash", key + "\n#class=\"x\\\\\"\n\"Desktop\"=\"C:\\\\B\"\n",
       "C:\\B"},
      {"hex data continued over indented lines",
       key + "\n\"Desktop\"=hex(2):43,00,3a,00,\\\n  5c,00,\\\n\t42,00,00,00\n", "C:\\B"},
      {"hex data with one-digit bytes", key + "\n\"Desktop\"=hex(1):43,0,3a,0,5c,0\n", "C:\\"},
      {"a hex line's continuation takes the next line, whatever it holds",
       key + "\n\"Bin\"=hex:01,\\\n[Other]\n\"Desktop\"=\"C:\\\\D\"\n", "C:\\D"},
      {"a type Wine does not know", key + "\n\"Desktop\"=str(5):\"C:\\\\B\"\n", std::nullopt},
      {"a malformed later value wins too",
       key + "\n\"Desktop\"=\"C:\\\\B\"\n\"Desktop\"=\"C:\\\\\n", std::nullopt},
      {"a value before any section belongs to none", "\"Desktop\"=\"C:\\\\Stray\"\n" + key + "\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case replaces the whole hive with the version line plus its body, and every body holds
    // the key, so the open without create below must succeed.
    test::WriteFile(hive_, "WINE REGISTRY Version 2\n" + c.body);
    TRegistry registry(files_);
    ASSERT_TRUE(registry.OpenKey(kShellFolders, false));
    if (c.found)
      EXPECT_EQ(registry.ReadString("Desktop"), *c.found);
    else
      EXPECT_THROW(registry.ReadString("Desktop"), ERegistryException);
  }
}

// What may lie at the hive's path, with a hive that lacks the key: opening it with
// create adds the section where Wine will read it, or fails and leaves things as they were.
TEST_F(RegistryTest, WhatLiesAtTheHivePath) {
  namespace fs = std::filesystem;
  // A hive with one unrelated section, so every open of kShellFolders must either append a section
  // or fail.
  const std::string bare = "WINE REGISTRY Version 2\n\n[Other] 1\n";
  struct Case {
    const char* what;
    void (*arrange)(const fs::path& hive);
    bool opened;
    // An empty path means no file should receive the section.
    fs::path written;  // the file that gets the section, below the prefix
  };
  const Case cases[] = {
      {"a read-only hive",
       [](const fs::path& hive) { fs::permissions(hive, fs::perms(0444)); },
       false,
       {}},
      {"a symlinked hive is written through",
       [](const fs::path& hive) {
         // The real file moves aside and user.reg becomes a relative symlink to it, resolved in
         // the same directory.
         fs::rename(hive, hive.parent_path() / "real.reg");
         fs::create_symlink("real.reg", hive);
       },
       true, "real.reg"},
      {"a FIFO is refused at once",
       [](const fs::path& hive) {
         fs::remove(hive);
         // ASSERT inside the lambda only returns from the lambda, but it still marks the test as
         // failed if mkfifo does not succeed.
         ASSERT_EQ(::mkfifo(hive.c_str(), 0666), 0);
       },
       false,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // remove deletes a symlink itself and not its target, so real.reg left by the symlink case has
    // to be removed by name.
    fs::remove(prefix_ / "real.reg");
    fs::remove(hive_);
    test::WriteFile(hive_, bare);
    c.arrange(hive_);
    // Without create the key is missing in every case. For the FIFO this call only returns if the
    // reader does not wait on the pipe for a writer.
    EXPECT_FALSE(TRegistry(files_).OpenKey(kShellFolders, false));
    // Only the symlink case may open with create; the read-only and FIFO cases must fail.
    EXPECT_EQ(TRegistry(files_).OpenKey(kShellFolders, true), c.opened);
    if (!c.written.empty()) {
      // A write through the link keeps user.reg a symlink instead of replacing it with a regular
      // file.
      EXPECT_TRUE(fs::is_symlink(hive_));
      const std::string after = test::ReadFile(prefix_.Path() / c.written);
      // The target keeps the bare text as its start and gains the section, which a later open
      // without create then finds.
      EXPECT_EQ(after.rfind(bare, 0), 0u);
      EXPECT_NE(after.find("[Software\\\\Microsoft"), std::string::npos);
      EXPECT_TRUE(TRegistry(files_).OpenKey(kShellFolders, false));
    } else if (fs::is_regular_file(hive_)) {
      EXPECT_EQ(test::ReadFile(hive_), bare);
    }
  }
}

TEST_F(RegistryTest, UnknownRootOpensNothing) {
  TRegistry registry(files_);
  registry.SetRootKey(0x80000003);  // HKEY_USERS has no hive here
  // Even with create, a root without a hive opens nothing and writes nothing to user.reg.
  EXPECT_FALSE(registry.OpenKey(kShellFolders, true));
  EXPECT_EQ(test::ReadFile(hive_), kHive);
}

}  // namespace
}  // namespace setup
