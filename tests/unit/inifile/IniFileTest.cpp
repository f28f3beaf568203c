#include "platform/inifile/IniFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>

#include "platform/base/Exception.h"
#include "support/TempDir.h"

namespace setup {
namespace {

TEST(ProfileString, KeysAreSetAndEveryOtherLineKept) {
  struct Case {
    const char* what;
    std::string before;
    const char* section;
    const char* ident;
    std::string after;
  };
  const Case cases[] = {
      {"a missing file", "", "SETUP", "TAAL", "[SETUP]\r\nTAAL=FRB\r\n"},
      {"a key replaced, others byte for byte",
       "; kept\n[SETUP]\r\nTAAL=NLB\r\nDATA_DIRECTORY=C:\\OLD\n[Other]\nTAAL=x\n", "setup", "taal",
       "; kept\n[SETUP]\r\ntaal=FRB\r\nDATA_DIRECTORY=C:\\OLD\n[Other]\nTAAL=x\n"},
      {"blanks around the names and the equals sign", "  [ SETUP ]  \r\n  TAAL  =  NLB\r\n",
       "SETUP", "TAAL", "  [ SETUP ]  \r\nTAAL=FRB\r\n"},
      {"a key added after the last line of its section, before blank lines",
       "[SETUP]\r\nA=1\r\n\r\n[NEXT]\r\nB=2\r\n", "SETUP", "TAAL",
       "[SETUP]\r\nA=1\r\nTAAL=FRB\r\n\r\n[NEXT]\r\nB=2\r\n"},
      {"a key added to an empty section at the end", "[X]\r\nA=1\r\n[SETUP]", "SETUP", "TAAL",
       "[X]\r\nA=1\r\n[SETUP]\r\nTAAL=FRB\r\n"},
      {"a new section appended", "[X]\nA=1\n", "SETUP", "TAAL",
       "[X]\nA=1\n[SETUP]\r\nTAAL=FRB\r\n"},
      {"a new section after a last line without its end", "[X]\nA=1", "SETUP", "TAAL",
       "[X]\nA=1\r\n[SETUP]\r\nTAAL=FRB\r\n"},
      {"only the first of two sections of one name",
       "[SETUP]\r\nA=1\r\n[X]\r\n[Setup]\r\nTAAL=NLB\r\n", "SETUP", "TAAL",
       "[SETUP]\r\nA=1\r\nTAAL=FRB\r\n[X]\r\n[Setup]\r\nTAAL=NLB\r\n"},
      {"a key of the same name in another section stays", "[X]\r\nTAAL=NLB\r\n", "SETUP", "TAAL",
       "[X]\r\nTAAL=NLB\r\n[SETUP]\r\nTAAL=FRB\r\n"},
      {"8-bit text passes through", "[SETUP]\r\nNAAM=Cr\xE8me\r\n", "SETUP", "TAAL",
       "[SETUP]\r\nNAAM=Cr\xE8me\r\nTAAL=FRB\r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WithProfileString(c.before, c.section, c.ident, "FRB"), c.after) << c.what;
}

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(prefix_ / "drive_c" / "KORVANEMAIN");
  }
  std::filesystem::path Ini() const { return prefix_ / "drive_c" / "KORVANEMAIN" / "SETUP.INI"; }
  test::TempDir prefix_;
  FileSystem files_{prefix_.Path()};
};

TEST_F(IniFileTest, WritesOneKeyAtATime) {
  TIniFile ini(files_, "C:\\KORVANEMAIN\\SETUP.INI");
  EXPECT_FALSE(std::filesystem::exists(Ini()));  // creating the writer touches nothing
  ini.WriteString("SETUP", "TAAL", "FRB");
  ini.WriteString("SETUP", "DATA_DIRECTORY", "C:\\KORVANEMAIN\\DATA");
  ini.WriteString("SETUP", "TAAL", "NLB");
  EXPECT_EQ(test::ReadFile(Ini()),
            "[SETUP]\r\nTAAL=NLB\r\nDATA_DIRECTORY=C:\\KORVANEMAIN\\DATA\r\n");
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Ini().parent_path()), {}), 1);
}

// The window's texts are UTF-8; the file holds Windows-1252 bytes, the 8-bit text its
// Windows readers take it for. A value the code page cannot hold leaves the file as it was.
TEST_F(IniFileTest, ValuesAreStoredAsWindows1252) {
  struct Case {
    const char* what;
    std::string before;
    const char* value;
    std::optional<std::string> after;  // none: the write is refused
  };
  const Case cases[] = {
      {"a letter of Latin-1", "",
       "D:\\Donn\xC3\xA9"
       "es\\DATA",
       "[SETUP]\r\nTAAL=D:\\Donn\xE9"
       "es\\DATA\r\n"},
      {"letters of the 0x80 row", "", "\xE2\x82\xAC \xC5\x93 \xE2\x80\x9Cx\xE2\x80\x9D",
       "[SETUP]\r\nTAAL=\x80 \x9C \x93x\x94\r\n"},
      {"other 8-bit lines stay as they are", "[SETUP]\r\nNAAM=Cr\xE8me\r\n", "\xC3\xA7",
       "[SETUP]\r\nNAAM=Cr\xE8me\r\nTAAL=\xE7\r\n"},
      {"a Greek letter has no form", "[SETUP]\r\nTAAL=NLB\r\n", "D:\\\xCE\xB1", std::nullopt},
      {"nor has a character beyond 16 bits", "", "\xF0\x9F\x98\x80", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Ini());
    if (!c.before.empty()) test::WriteFile(Ini(), c.before);
    TIniFile ini(files_, "C:\\KORVANEMAIN\\SETUP.INI");
    if (c.after) {
      ini.WriteString("SETUP", "TAAL", c.value);
      EXPECT_EQ(test::ReadFile(Ini()), *c.after);
      continue;
    }
    try {
      ini.WriteString("SETUP", "TAAL", c.value);
      ADD_FAILURE() << "written";
    } catch (const EIniFileException& error) {
      EXPECT_EQ(error.Message(), "Unable to write to C:\\KORVANEMAIN\\SETUP.INI");
    }
    EXPECT_EQ(std::filesystem::exists(Ini()), !c.before.empty());
    if (!c.before.empty()) {
      EXPECT_EQ(test::ReadFile(Ini()), c.before);
    }
  }
}

TEST_F(IniFileTest, ReplacingKeepsThePermissions) {
  test::WriteFile(Ini(), "[SETUP]\r\n");
  std::filesystem::permissions(Ini(), std::filesystem::perms(0640));
  TIniFile(files_, "c:\\korvanemain\\setup.ini").WriteString("SETUP", "TAAL", "FRB");
  EXPECT_EQ(std::filesystem::status(Ini()).permissions(), std::filesystem::perms(0640));
  EXPECT_EQ(test::ReadFile(Ini()), "[SETUP]\r\nTAAL=FRB\r\n");
}

TEST_F(IniFileTest, UnwritableFilesRaise) {
  std::filesystem::create_directories(prefix_ / "drive_c" / "FOLDER.INI");
  const char* paths[] = {"C:\\MISSING\\SETUP.INI", "Q:\\SETUP.INI", "C:\\FOLDER.INI"};
  for (const char* path : paths) {
    try {
      TIniFile(files_, path).WriteString("SETUP", "TAAL", "FRB");
      ADD_FAILURE() << path << " was written";
    } catch (const EIniFileException& error) {
      EXPECT_EQ(error.Message(), std::string("Unable to write to ") + path);
    }
  }
  if (::geteuid() != 0) {  // permissions do not bind root
    std::filesystem::permissions(Ini().parent_path(), std::filesystem::perms(0555));
    EXPECT_THROW(TIniFile(files_, "C:\\KORVANEMAIN\\SETUP.INI").WriteString("S", "K", "V"),
                 EIniFileException);
    std::filesystem::permissions(Ini().parent_path(), std::filesystem::perms(0755));
  }
}

}  // namespace
}  // namespace setup
