// Entries whose names Windows cannot hold are passed over, each named in the message the
// user is shown, and every other entry lands; names equal under Windows' case rule are
// one file, the later entry replacing the earlier.
#include <gtest/gtest.h>

#include <set>

#include "ZipFixture.h"
#include "engine/DelZipEngine.h"

namespace fs = std::filesystem;

namespace setup::test {
namespace {

using WindowsNamesTest = ZipFixture;

// Paths from and to UTF-8 names, whatever the system's own encoding of paths.
fs::path Utf8Path(const std::string& name) {
  return fs::path(std::u8string(name.begin(), name.end()));
}
std::string Utf8Name(const fs::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

// Names below folder, as the file system spells them.
std::set<std::string> Tree(const fs::path& folder) {
  std::set<std::string> names;
  for (auto item = fs::recursive_directory_iterator(folder); item != fs::end(item); ++item)
    names.insert(Utf8Name(item->path().lexically_relative(folder)));
  return names;
}

TEST_F(WindowsNamesTest, NamesWindowsCannotHoldArePassedOverAndNamed) {
  const std::vector<std::string> refused = {
      "CON",      "COM1",      "nul.txt",   "AUX.dll",       "lpt1.log",     "trail.",
      "trailsp ", "a*b",       "q?",        "quo\"te",       "lt<",          "gt>",
      "pi|pe",    "tab\there", "new\nline", "sub/CON/x.txt", "dots.../y.txt"};
  std::vector<RawEntry> entries{{"ok.txt", "ok"}, {"sub/fine.txt", "fine"}};
  for (const std::string& name : refused) entries.push_back({name, "lost"});
  entries.push_back({"CONSOLE.txt", "console"});
  entries.push_back({"com10.log", "com10"});
  entries.push_back({"\xC3\x89t\xC3\xA9.txt", "first"});   // Été.txt
  entries.push_back({"\xC3\xA9T\xC3\x89.TXT", "second"});  // éTÉ.TXT: the same file
  MakeRawZip(Native("names.zip"), entries);

  std::string named;
  for (const std::string& name : refused) {
    std::string shown = name;
    for (char& c : shown)
      if (c == '/') c = '\\';
    named += (named.empty() ? "" : ", ") + shown;
  }
  EXPECT_EQ(UnzipMessage(zip_, files_, "C:\\KORVANEMAIN\\names.zip"),
            "Unzip Error:" + std::to_string(DZ_ERR_UNSAFE_NAME) +
                ": Windows cannot hold the names of " + std::to_string(refused.size()) +
                " entries, which were passed over: " + named);
  EXPECT_EQ(Tree(install_),
            (std::set<std::string>{"DelZip179.dll", "names.zip", "ok.txt", "sub", "sub/fine.txt",
                                   "CONSOLE.txt", "com10.log", "\xC3\x89t\xC3\xA9.txt"}));
  EXPECT_EQ(ReadFile(install_ / Utf8Path("\xC3\x89t\xC3\xA9.txt")), "second");
  EXPECT_EQ(ReadFile(Native("ok.txt")), "ok");
}

// A file already there under another case of a letter outside ASCII is replaced, not
// joined by a second one.
TEST_F(WindowsNamesTest, AnExistingFileInAnotherCaseIsReplaced) {
  WriteFile(install_ / Utf8Path("\xC3\x89T\xC3\x89.txt"), "before");  // ÉTÉ.txt
  MakeRawZip(Native("a.zip"), {{"\xC3\xA9t\xC3\xA9.TXT", "after"}});
  EXPECT_EQ(UnzipMessage(zip_, files_, "C:\\KORVANEMAIN\\a.zip"), "");
  EXPECT_EQ(Tree(install_), (std::set<std::string>{"DelZip179.dll", "\xC3\x89T\xC3\x89.txt"}));
  EXPECT_EQ(ReadFile(install_ / Utf8Path("\xC3\x89T\xC3\x89.txt")), "after");
}

}  // namespace
}  // namespace setup::test
