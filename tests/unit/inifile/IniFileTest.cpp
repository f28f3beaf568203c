/*
 * Tests the settings file's text editing and its TIniFile reader and writer against a FileSystem
 * that maps drive C: onto a temporary prefix's drive_c folder. WithProfileString is checked on
 * text alone; the other cases write through TIniFile and then inspect the bytes, modes, inodes and
 * neighbours of the host file. They pin down which lines and line ends are kept, which encodings a
 * file keeps, what a refused write reports and leaves untouched, and how symlinks, read-only
 * folders and temporaries of earlier writers are handled. Cases marked as ordinary-user run the
 * write through AsOrdinaryUser after OpenToOthers has opened the prefix and folder to it.
 */
#include "platform/inifile/IniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

#include "platform/base/Exception.h"
#include "support/TempDir.h"
#include "unit/base/OrdinaryUser.h"

namespace setup {
namespace {

// Returns the inode of the file at path, following symlinks as stat does, or 0 when stat fails;
// the callers treat 0 as no file.
ino_t InodeOf(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Each case passes the bytes before to WithProfileString with its section and key and the value
// FRB, and expects the exact text after. Names match regardless of case and surrounding blanks;
// only the matched key line is rewritten, spelled as the caller gave it and ended with CR LF; a
// new key goes after its section's last non-blank line, or into a new section at the end, after CR
// LF is added to an unended last line.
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
      {"a lone CR ends a line as for Windows' reader", "[SETUP]\r\nTAAL=NLB\rPRINTER=LPT2\r\n",
       "SETUP", "TAAL", "[SETUP]\r\nTAAL=FRB\r\nPRINTER=LPT2\r\n"},
      {"a key behind a lone CR is found", "[SETUP]\r\nTAAL=NLB\rDATA_DIRECTORY=C:\\USER", "SETUP",
       "DATA_DIRECTORY", "[SETUP]\r\nTAAL=NLB\rDATA_DIRECTORY=FRB\r\n"},
      {"a section behind a lone CR", "[X]\rA=1\r[SETUP]\rTAAL=NLB\r", "SETUP", "TAAL",
       "[X]\rA=1\r[SETUP]\rTAAL=FRB\r\n"},
      {"form feed and vertical tab are trimmed", "\f[SETUP]\v\r\n\vTAAL\f=NLB\r\n", "SETUP", "TAAL",
       "\f[SETUP]\v\r\nTAAL=FRB\r\n"},
      {"mixed line ends, each kept", "[SETUP]\nA=1\r\rB=2\r\nC=3", "SETUP", "TAAL",
       "[SETUP]\nA=1\r\rB=2\r\nC=3\r\nTAAL=FRB\r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WithProfileString(c.before, c.section, c.ident, "FRB"), c.after) << c.what;
}

// Each test gets a fresh prefix with C:\KORVANEMAIN already made, so that writes to
// C:\KORVANEMAIN\SETUP.INI can succeed from the start.
class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(prefix_ / "drive_c" / "KORVANEMAIN");
  }
  // The host path that C:\KORVANEMAIN\SETUP.INI resolves to under the prefix; tests compare its
  // bytes with what TIniFile wrote.
  std::filesystem::path Ini() const { return prefix_ / "drive_c" / "KORVANEMAIN" / "SETUP.INI"; }
  test::TempDir prefix_;
  // The inner parentheses form a comma expression: MakePrefix runs first for its effect on the
  // prefix, and only prefix_.Path() is passed to FileSystem; prefix_ is declared first, so it
  // exists by then.
  FileSystem files_{(test::MakePrefix(prefix_.Path()), prefix_.Path())};
};

// The second write adds its key after the first, and the third replaces TAAL where it stands, so
// key order follows the first write of each key.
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

// A UTF-16 file's bytes, its mark first.
std::string Utf16File(std::u16string_view text, bool bigEndian) {
  std::string bytes;
  // The mark U+FEFF comes first, then each code unit is split into its high and low byte, high
  // first for big-endian; for example U+0394 gives 03 94 big-endian and 94 03 little-endian.
  for (const char16_t unit : u"\uFEFF" + std::u16string(text)) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

// How the settings file meets what may lie at its path. The window's texts are UTF-8;
// an 8-bit file holds Windows-1252 bytes, the text its Windows readers take it for, and
// a file with a byte-order mark keeps its encoding. A refused write raises the settings
// file's error and leaves what was there as it was.
TEST_F(IniFileTest, WhatLiesAtThePath) {
  namespace fs = std::filesystem;
  using Step = void (*)(const fs::path& folder);  // folder: C:\KORVANEMAIN
  // Used as arrange or check by cases that need nothing done.
  const auto nothing = [](const fs::path&) {};
  const std::string old = "[SETUP]\r\nTAAL=NLB\r\n";
  // A case writes TAAL=value into [SETUP] after arrange has shaped the folder, then check inspects
  // it; ordinaryUser runs the write as the ordinary user instead of the current one.
  struct Case {
    const char* what;
    std::string before;  // the file's bytes first; empty: no file
    Step arrange;
    const char* value;
    std::optional<std::string> after;  // the bytes read at the path; none: refused
    Step check;
    bool ordinaryUser = false;
  };
  // For an 8-bit file the UTF-8 value is converted to Windows-1252: C3 A9 becomes the byte E9, and
  // the euro sign, oe ligature and curly quotes become 80, 9C, 93 and 94; a Greek letter or a
  // character beyond 16 bits has no byte and is refused, while UTF-8 and UTF-16 files take them as
  // they are.
  const Case cases[] = {
      {"a letter of Latin-1", "", nothing,
       "D:\\Donn\xC3\xA9"
       "es\\DATA",
       "[SETUP]\r\nTAAL=D:\\Donn\xE9"
       "es\\DATA\r\n",
       nothing},
      {"letters of the 0x80 row", "", nothing, "\xE2\x82\xAC \xC5\x93 \xE2\x80\x9Cx\xE2\x80\x9D",
       "[SETUP]\r\nTAAL=\x80 \x9C \x93x\x94\r\n", nothing},
      {"other 8-bit lines stay as they are", "[SETUP]\r\nNAAM=Cr\xE8me\r\n", nothing, "\xC3\xA7",
       "[SETUP]\r\nNAAM=Cr\xE8me\r\nTAAL=\xE7\r\n", nothing},
      {"a Greek letter has no Windows-1252 form", old, nothing, "D:\\\xCE\xB1", std::nullopt,
       nothing},
      {"nor has a character beyond 16 bits", "", nothing, "\xF0\x9F\x98\x80", std::nullopt,
       [](const fs::path& folder) { EXPECT_FALSE(fs::exists(folder / "SETUP.INI")); }},
      {"a UTF-8 mark stays, the file is read past it and stays UTF-8",
       "\xEF\xBB\xBF[SETUP]\r\nTAAL=NLB\r\nX=\xC3\xA9\r\n", nothing,
       "Donn\xC3\xA9"
       "es \xCE\xB1",
       "\xEF\xBB\xBF[SETUP]\r\nTAAL=Donn\xC3\xA9"
       "es \xCE\xB1\r\nX=\xC3\xA9\r\n",
       nothing},
      {"UTF-16, little-endian", Utf16File(u"; \u03A9\r\n[Setup]\r\nTAAL=NLB\r\n", false), nothing,
       "\xCE\x94\xCE\xB5", Utf16File(u"; \u03A9\r\n[Setup]\r\nTAAL=\u0394\u03B5\r\n", false),
       nothing},
      {"UTF-16, big-endian", Utf16File(u"[X]\r\nA=\u00E9", true), nothing, "FRB",
       Utf16File(u"[X]\r\nA=\u00E9\r\n[SETUP]\r\nTAAL=FRB\r\n", true), nothing},
      {"UTF-16 that ends in half a character", Utf16File(u"[SETUP]\r\n", false) + "\x41", nothing,
       "FRB", std::nullopt, nothing},
      {"a read-only file", old,
       [](const fs::path& folder) { fs::permissions(folder / "SETUP.INI", fs::perms(0444)); },
       "FRB", std::nullopt,
       [](const fs::path& folder) {
         // The refused write must leave the file's read-only mode as it was.
         EXPECT_EQ(fs::status(folder / "SETUP.INI").permissions(), fs::perms(0444));
       }},
      {"a symlink to a read-only file", old,
       [](const fs::path& folder) {
         // SETUP.INI becomes a relative link to a read-only file in ELDERS, so writing through the
         // link must be refused like writing to that file itself.
         fs::create_directories(folder / "ELDERS");
         fs::rename(folder / "SETUP.INI", folder / "ELDERS" / "SETUP.INI");
         fs::permissions(folder / "ELDERS" / "SETUP.INI", fs::perms(0444));
         fs::create_symlink("ELDERS/SETUP.INI", folder / "SETUP.INI");
       },
       "FRB", std::nullopt, nothing},
      {"a writable file in a read-only folder is updated in place", old,
       [](const fs::path& folder) {
         // The file is writable by everyone while the folder takes no new entry, so a write that
         // needs a new file beside it cannot succeed; the inode check after the write confirms the
         // file was changed in place.
         fs::permissions(folder / "SETUP.INI", fs::perms(0666));
         fs::permissions(folder, fs::perms(0555));
       },
       "FRB", "[SETUP]\r\nTAAL=FRB\r\n",
       [](const fs::path& folder) { fs::permissions(folder, fs::perms(0755)); }, true},
      {"a new file in a read-only folder cannot be made", "",
       [](const fs::path& folder) { fs::permissions(folder, fs::perms(0555)); }, "FRB",
       std::nullopt,
       [](const fs::path& folder) {
         // The folder is made writable again first, so that the next case's remove_all can clear
         // it.
         fs::permissions(folder, fs::perms(0755));
         EXPECT_FALSE(fs::exists(folder / "SETUP.INI"));
       },
       true},
      {"a symlink is written through to its target", old,
       [](const fs::path& folder) {
         fs::create_directories(folder / "ELDERS");
         fs::rename(folder / "SETUP.INI", folder / "ELDERS" / "SETUP.INI");
         fs::create_symlink("ELDERS/SETUP.INI", folder / "LINK.INI");
         fs::create_symlink("LINK.INI", folder / "SETUP.INI");  // a chain of two
       },
       "FRB", "[SETUP]\r\nTAAL=FRB\r\n",
       [](const fs::path& folder) {
         EXPECT_TRUE(fs::is_symlink(folder / "SETUP.INI"));
         EXPECT_EQ(test::ReadFile(folder / "ELDERS" / "SETUP.INI"), "[SETUP]\r\nTAAL=FRB\r\n");
       }},
      {"a dangling symlink gets its target made", "",
       [](const fs::path& folder) {
         // ELDERS exists but holds no file, so the link dangles and the write must create its
         // target through it.
         fs::create_directories(folder / "ELDERS");
         fs::create_symlink("ELDERS/SETUP.INI", folder / "SETUP.INI");
       },
       "FRB", "[SETUP]\r\nTAAL=FRB\r\n",
       [](const fs::path& folder) { EXPECT_TRUE(fs::is_symlink(folder / "SETUP.INI")); }},
      {"a FIFO is refused at once, never waited on", "",
       [](const fs::path& folder) { ASSERT_EQ(::mkfifo((folder / "SETUP.INI").c_str(), 0666), 0); },
       "FRB", std::nullopt,
       [](const fs::path& folder) { EXPECT_TRUE(fs::is_fifo(folder / "SETUP.INI")); }},
  };
  // The host folder for C:\KORVANEMAIN; each case rebuilds it empty, so no case sees another's
  // files or modes.
  const fs::path folder = Ini().parent_path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    fs::create_directories(folder);
    // An empty before means no file at all, so no case starts from an empty file.
    if (!c.before.empty()) test::WriteFile(Ini(), c.before);
    c.arrange(folder);
    // Yields 0 when written, 1 when refused with the settings file's write error, and 2 for any
    // other EIniFileException, so a refusal with the wrong text also fails the expectation below.
    const auto write = [&] {
      try {
        TIniFile(files_, "C:\\KORVANEMAIN\\SETUP.INI").WriteString("SETUP", "TAAL", c.value);
        return 0;
      } catch (const EIniFileException& error) {
        return error.Message().starts_with("Unable to write to C:\\KORVANEMAIN\\SETUP.INI") ? 1 : 2;
      }
    };
    // Taken before the write, for the in-place check below; 0 when no file lies at the path.
    const ino_t inode = fs::exists(Ini()) ? InodeOf(Ini()) : 0;
    if (c.ordinaryUser) test::OpenToOthers(prefix_.Path(), folder);
    // Expects 0 when after holds bytes and 1 when the write must be refused.
    EXPECT_EQ(c.ordinaryUser ? test::AsOrdinaryUser(write) : write(), c.after ? 0 : 1);
    c.check(folder);
    // A refused write on an existing regular file must leave its bytes as they were;
    // is_regular_file follows symlinks, so a link's target is checked too, while a FIFO or a
    // missing file is skipped.
    if (c.after) {
      EXPECT_EQ(test::ReadFile(Ini()), *c.after);
    } else if (!c.before.empty() && fs::is_regular_file(Ini())) {
      EXPECT_EQ(test::ReadFile(Ini()), c.before);
    }
    // Only ordinary-user cases with an existing file compare inodes: there the folder takes no new
    // file, so the write had to happen in place.
    if (c.ordinaryUser && inode != 0) {
      EXPECT_EQ(InodeOf(Ini()), inode);  // written in place
    }
    // Temporaries are named with a leading dot, as in the temporaries test below, so any dot file
    // left in the folder after a case is a leftover of the write.
    for (const auto& entry : fs::directory_iterator(folder))
      EXPECT_NE(entry.path().filename().string().front(), '.') << "left behind: " << entry.path();
  }
}

// A refused write names what refused it and what the user can do: a read-only file, or
// a folder that takes no new file.
TEST_F(IniFileTest, RefusedWritesNameTheirCause) {
  namespace fs = std::filesystem;
  // The text expected when the existing file itself refuses the write.
  const std::string file =
      "Unable to write to C:\\KORVANEMAIN\\SETUP.INI: the file is read-only. Clear its "
      "read-only attribute (or give your user the right to change it), then run Setup again.";
  // The text expected when there is no file and the folder takes no new one.
  const std::string folder =
      "Unable to write to C:\\KORVANEMAIN\\SETUP.INI: the folder C:\\KORVANEMAIN\\ takes no new "
      "file. Give your user the right to write in that folder, then run Setup again.";
  // message refers to one of the two strings above, which outlive every case.
  struct Case {
    const char* what;
    void (*arrange)(const fs::path& folder);
    const std::string& message;
    bool ordinaryUser;
  };
  const Case cases[] = {
      {"a read-only file",
       [](const fs::path& f) {
         test::WriteFile(f / "SETUP.INI", "[SETUP]\r\n");
         fs::permissions(f / "SETUP.INI", fs::perms(0444));
       },
       file, false},
      {"a file of another user's",
       [](const fs::path& f) {
         // Made by the current user with mode 0644, the file is writable by its owner alone, so
         // the ordinary user the write runs as meets a read-only file.
         test::WriteFile(f / "SETUP.INI", "[SETUP]\r\n");
         fs::permissions(f / "SETUP.INI", fs::perms(0644));
       },
       file, true},
      {"no file, and a read-only folder",
       [](const fs::path& f) { fs::permissions(f, fs::perms(0555)); }, folder, true},
  };
  const fs::path place = Ini().parent_path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case may have left the folder at 0555, so it is made writable again before
    // remove_all.
    fs::permissions(place, fs::perms(0755));
    fs::remove_all(place);
    fs::create_directories(place);
    c.arrange(place);
    // Yields 0 only for the expected message; any other message is printed to stderr so that the
    // actual text shows in the log, and yields 2, while a write that succeeds yields 1.
    const auto write = [&] {
      try {
        TIniFile(files_, "C:\\KORVANEMAIN\\SETUP.INI").WriteString("SETUP", "TAAL", "FRB");
        return 1;
      } catch (const EIniFileException& error) {
        if (error.Message() == c.message) return 0;
        std::fprintf(stderr, "%s\n", error.Message().c_str());
        return 2;
      }
    };
    if (c.ordinaryUser) test::OpenToOthers(prefix_.Path(), place);
    EXPECT_EQ(c.ordinaryUser ? test::AsOrdinaryUser(write) : write(), 0);
  }
  // The last case leaves the folder read-only, so it is opened again before the test ends.
  fs::permissions(place, fs::perms(0755));
}

// The value Windows' reader gives, in every encoding the writer keeps.
TEST_F(IniFileTest, ReadStringGivesWhatWindowsReads) {
  struct Case {
    const char* what;
    std::string file;  // empty: no file
    std::optional<std::string> value;
  };
  // value is what ReadString must return for [SETUP] DATA_DIRECTORY: nullopt when the file,
  // section or key is missing, otherwise the value from the first matching section and key,
  // converted to UTF-8, with surrounding blanks and one pair of quotes removed; an empty value
  // gives an empty string, not nullopt.
  const Case cases[] = {
      {"no file", "", std::nullopt},
      {"no such key", "[SETUP]\r\nTAAL=NLB\r\n", std::nullopt},
      {"a key of another section", "[ANDER]\r\nDATA_DIRECTORY=X\r\n", std::nullopt},
      {"8-bit Windows text",
       "[setup]\r\n data_directory = D:\\Donn\xE9"
       "es\\DATA \r\n",
       "D:\\Donn\xC3\xA9"
       "es\\DATA"},
      {"quotes taken off", "[SETUP]\nDATA_DIRECTORY=\"D:\\SHOP\\DATA\"\n", "D:\\SHOP\\DATA"},
      {"the first section and key of the name",
       "[SETUP]\r\nDATA_DIRECTORY=A\r\nDATA_DIRECTORY=B\r\n[SETUP]\r\nDATA_DIRECTORY=C\r\n", "A"},
      {"an empty value", "[SETUP]\r\nDATA_DIRECTORY=\r\n", ""},
      {"UTF-8 after its mark", "\xEF\xBB\xBF[SETUP]\r\nDATA_DIRECTORY=D:\\\xCE\x94\r\n",
       "D:\\\xCE\x94"},
      {"UTF-16", Utf16File(u"[SETUP]\r\nDATA_DIRECTORY=D:\\\u0394\r\n", false), "D:\\\xCE\x94"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // This overload of remove returns false for a missing file rather than throwing, so the first
    // case needs no file.
    std::filesystem::remove(Ini());
    if (!c.file.empty()) test::WriteFile(Ini(), c.file);
    EXPECT_EQ(TIniFile(files_, "C:\\KORVANEMAIN\\SETUP.INI").ReadString("SETUP", "DATA_DIRECTORY"),
              c.value);
  }
}

// A text the file cannot hold as it is given is refused with a message saying why, and
// the file stays as it was: a line break would have made lines of its own.
TEST_F(IniFileTest, TextsTheFileCannotHoldAreRefusedBeforeAnythingIsWritten) {
  const std::string old = "[SETUP]\r\nTAAL=NLB\r\n";
  const std::string utf8Old = "\xEF\xBB\xBF" + old;
  // A control character is named by its code point, so CR, LF, NUL, tab and DEL are told apart.
  const std::string control =
      "Unable to write to C:\\KORVANEMAIN\\SETUP.INI: the text holds the control character ";
  // A character with no Windows-1252 byte is named as given in UTF-8 and by its code point, for
  // example the Greek alpha as CE B1 followed by U+03B1.
  const std::string lacking =
      "Unable to write to C:\\KORVANEMAIN\\SETUP.INI: Windows-1252 has no character ";
  struct Case {
    const char* what;
    std::string before;
    std::string section, ident, value;
    std::string message;
  };
  // Control characters are refused in a UTF-8 file too and in section and key names; in the last
  // case the euro sign has a Windows-1252 byte, so the first character without one, U+011F, is the
  // one named.
  const Case cases[] = {
      {"lines smuggled into a value", old, "SETUP", "TAAL", "FRB\r\n[EVIL]\r\nX=1",
       control + "U+000D"},
      {"a bare line feed", old, "SETUP", "TAAL", "FRB\nX=1", control + "U+000A"},
      {"a NUL", old, "SETUP", "TAAL", std::string("FR\0B", 4), control + "U+0000"},
      {"a tab", old, "SETUP", "TAAL", "FR\tB", control + "U+0009"},
      {"DEL", old, "SETUP", "TAAL",
       "FR\x7F"
       "B",
       control + "U+007F"},
      {"in the key's name", old, "SETUP", "TA\nAL", "FRB", control + "U+000A"},
      {"in the section's name", old, "SET\rUP", "TAAL", "FRB", control + "U+000D"},
      {"in a UTF-8 file too", utf8Old, "SETUP", "TAAL", "FRB\r\nX=1", control + "U+000D"},
      {"no file yet", "", "SETUP", "TAAL", "\n", control + "U+000A"},
      {"a Greek letter", old, "SETUP", "TAAL", "D:\\\xCE\xB1", lacking + "\xCE\xB1 (U+03B1)"},
      {"a character beyond 16 bits", "", "SETUP", "TAAL", "\xF0\x9F\x98\x80",
       lacking + "\xF0\x9F\x98\x80 (U+1F600)"},
      {"in the key's name", old, "SETUP", "\xE2\x82\xAC\xC4\x9F", "x",
       lacking + "\xC4\x9F (U+011F)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Ini());
    if (!c.before.empty()) test::WriteFile(Ini(), c.before);
    try {
      TIniFile(files_, "C:\\KORVANEMAIN\\SETUP.INI").WriteString(c.section, c.ident, c.value);
      ADD_FAILURE() << "written";
    } catch (const EIniFileException& error) {
      EXPECT_EQ(error.Message(), c.message);
    }
    // No refusal may create the file, and an existing file must keep its bytes.
    if (c.before.empty())
      EXPECT_FALSE(std::filesystem::exists(Ini()));
    else
      EXPECT_EQ(test::ReadFile(Ini()), c.before);
  }
}

// What Windows' reader would take otherwise than it is written is never reported as
// written, and a file too large to be a settings file is refused unread.
TEST_F(IniFileTest, WhatWindowsWouldReadOtherwiseIsRefused) {
  const std::string old = "[SETUP]\r\nTAAL=NLB\r\n";
  const std::string otherwise =
      "Unable to write to C:\\KORVANEMAIN\\SETUP.INI: Windows would read "
      "the key TAAL otherwise than it is written";
  struct Case {
    const char* what;
    const char* value;
  };
  // A leading or trailing blank, or quotes around the value, would come back otherwise, since the
  // reader trims blanks and takes quotes off as the ReadString cases show.
  for (const Case& c : {Case{"a leading blank", " FRB"}, Case{"a trailing blank", "FRB "},
                        Case{"quotes around it", "\"FRB\""}}) {
    SCOPED_TRACE(c.what);
    test::WriteFile(Ini(), old);
    try {
      TIniFile(files_, "C:\\KORVANEMAIN\\SETUP.INI").WriteString("SETUP", "TAAL", c.value);
      ADD_FAILURE() << "written";
    } catch (const EIniFileException& error) {
      EXPECT_EQ(error.Message(), otherwise);
    }
    EXPECT_EQ(test::ReadFile(Ini()), old);
  }

  // Sparse files: one byte past the limit, and far past it.
  for (const std::uintmax_t size : {(std::uintmax_t{16} << 20) + 1, std::uintmax_t{20} << 30}) {
    SCOPED_TRACE(size);
    // resize_file extends the existing file with a hole, so neither size costs disk space: 16 <<
    // 20 is 16 MiB, one byte more is 16777217, and 20 << 30 is 20 GiB.
    std::filesystem::resize_file(Ini(), size);
    try {
      TIniFile(files_, "C:\\KORVANEMAIN\\SETUP.INI").WriteString("SETUP", "TAAL", "FRB");
      ADD_FAILURE() << "written";
    } catch (const EIniFileException& error) {
      EXPECT_EQ(error.Message(),
                "Unable to write to C:\\KORVANEMAIN\\SETUP.INI: the file is larger than 16 MiB");
    }
    // The refused file keeps its size, so the writer neither cut nor rewrote it.
    EXPECT_EQ(std::filesystem::file_size(Ini()), size);
  }
  // Removes the 20 GiB sparse file so that it does not outlive the test.
  std::filesystem::remove(Ini());
}

// What a writer killed in the middle of a write left beside the file goes with the next
// write; a running writer's temporary file and other files stay.
TEST_F(IniFileTest, TemporariesOfAWriterThatDiedAreRemoved) {
  // The child exits at once and is reaped, which gives the ID of a process that no longer runs.
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ASSERT_GT(dead, 0);
  ::waitpid(dead, nullptr, 0);
  const std::filesystem::path folder = Ini().parent_path();
  // Builds a temporary's host path as a dot, the file name, a dot, the process ID and .0.tmp; for
  // example SETUP.INI and ID 4321 give .SETUP.INI.4321.0.tmp.
  const auto temporary = [&](const std::string& file, pid_t pid) {
    return folder / ("." + file + "." + std::to_string(pid) + ".0.tmp");
  };
  // A leftover of the dead process for this file, one whose ID is 1, a process that is running,
  // and a dead process's temporary for another file: only the first may be removed.
  test::WriteFile(temporary("SETUP.INI", dead), std::string(1 << 20, 'x'));
  test::WriteFile(temporary("SETUP.INI", 1), "a running writer's");
  test::WriteFile(temporary("OTHER.INI", dead), "another file's");
  TIniFile(files_, "C:\\KORVANEMAIN\\SETUP.INI").WriteString("SETUP", "TAAL", "FRB");
  EXPECT_FALSE(std::filesystem::exists(temporary("SETUP.INI", dead)));
  EXPECT_TRUE(std::filesystem::exists(temporary("SETUP.INI", 1)));
  EXPECT_TRUE(std::filesystem::exists(temporary("OTHER.INI", dead)));
  EXPECT_EQ(test::ReadFile(Ini()), "[SETUP]\r\nTAAL=FRB\r\n");
}

// The file is replaced as a whole, never rewritten where it lies: a reader holding the
// old file (here a hard link to it) keeps the old bytes, the path names a new file.
TEST_F(IniFileTest, TheFileIsReplacedAtomically) {
  const std::string old = "[SETUP]\r\nTAAL=NLB\r\n";
  test::WriteFile(Ini(), old);
  const std::filesystem::path held = prefix_ / "held.ini";
  // A second hard link shares the inode and stands for a reader still holding the old file.
  std::filesystem::create_hard_link(Ini(), held);
  const ino_t inode = InodeOf(Ini());
  TIniFile(files_, "C:\\KORVANEMAIN\\SETUP.INI").WriteString("SETUP", "TAAL", "FRB");
  EXPECT_EQ(test::ReadFile(Ini()), "[SETUP]\r\nTAAL=FRB\r\n");
  EXPECT_EQ(test::ReadFile(held), old);
  // The path now names a new inode while the held link keeps the old one, so the file was replaced
  // by a new one, not rewritten where it lay.
  EXPECT_NE(InodeOf(Ini()), inode);
  EXPECT_EQ(InodeOf(held), inode);
}

TEST_F(IniFileTest, ReplacingKeepsThePermissions) {
  test::WriteFile(Ini(), "[SETUP]\r\n");
  std::filesystem::permissions(Ini(), std::filesystem::perms(0640));
  // The path is given in lower case and must still reach the same file; the new file must carry
  // mode 0640 over from the old one.
  TIniFile(files_, "c:\\korvanemain\\setup.ini").WriteString("SETUP", "TAAL", "FRB");
  EXPECT_EQ(std::filesystem::status(Ini()).permissions(), std::filesystem::perms(0640));
  EXPECT_EQ(test::ReadFile(Ini()), "[SETUP]\r\nTAAL=FRB\r\n");
}

TEST_F(IniFileTest, UnwritableFilesRaise) {
  // A folder named FOLDER.INI at C:\, so that this path names a directory, not a file.
  std::filesystem::create_directories(prefix_ / "drive_c" / "FOLDER.INI");
  // A missing folder, a path on drive Q:, and a directory: each is refused with the bare message
  // that names only the path.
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
    // With no SETUP.INI and the folder read-only, the write cannot create the file and must raise.
    std::filesystem::permissions(Ini().parent_path(), std::filesystem::perms(0555));
    EXPECT_THROW(TIniFile(files_, "C:\\KORVANEMAIN\\SETUP.INI").WriteString("S", "K", "V"),
                 EIniFileException);
    // Made writable again so that the folder does not stay read-only after the test.
    std::filesystem::permissions(Ini().parent_path(), std::filesystem::perms(0755));
  }
}

}  // namespace
}  // namespace setup
