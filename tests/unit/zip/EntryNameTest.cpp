// Which entry names may be written below the extraction folder, and where.
#include <gtest/gtest.h>

#include "engine/EntryName.h"
#include "engine/WindowsCase.h"

namespace setup::engine {
namespace {

// Each name is either refused, so RouteOfEntry gives no route, or becomes parts below the folder
// plus a folder flag set by a trailing slash. For example, "./sub//a.txt" drops the "." and the
// empty part to give {"sub", "a.txt"}, and "a..b/..c" shows that only a whole ".." part is
// refused, not dots inside a name. An empty name is accepted with no parts.
TEST(EntryNameTest, NamesBecomeRoutesBelowTheFolderOrAreRefused) {
  using Parts = std::vector<std::string>;
  struct Case {
    const char* name;
    bool refused;
    Parts parts;
    bool folder;
  };
  const Case cases[] = {
      {"a.txt", false, {"a.txt"}, false},
      {"sub/deep/a.txt", false, {"sub", "deep", "a.txt"}, false},
      {"sub\\a.txt", false, {"sub", "a.txt"}, false},
      {"sub/", false, {"sub"}, true},
      {"./sub//a.txt", false, {"sub", "a.txt"}, false},
      {"a..b/..c", false, {"a..b", "..c"}, false},
      {"", false, {}, false},
      {"./", false, {}, true},
      {"../a.txt", true, {}, false},
      {"sub/../../a.txt", true, {}, false},
      {"sub/..", true, {}, false},
      {"..\\a.txt", true, {}, false},
      {"/etc/a.txt", true, {}, false},
      {"\\a.txt", true, {}, false},
      {"C:\\a.txt", true, {}, false},
      {"C:a.txt", true, {}, false},
      {"a.txt:stream", true, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto route = RouteOfEntry(c.name);
    // ASSERT stops the test before a refused route could be dereferenced below when the table
    // expected it to pass.
    ASSERT_EQ(!route, c.refused);
    // Refused names have no parts or flag to compare.
    if (!route) continue;
    EXPECT_EQ(route->parts, c.parts);
    EXPECT_EQ(route->folder, c.folder);
  }
}

// WindowsCanHold judges a single part. Device names are refused in any case, and even with an
// extension or a space before the dot ("nul .txt"). COM and LPT only count with a following
// character, so COM0, COM10 and LPT pass. A trailing dot or space is refused but a leading one is
// not. Control bytes below 0x20 are refused, while 0x7F and UTF-8 letters pass.
TEST(EntryNameTest, OnlyNamesWindowsCanHoldPass) {
  struct Case {
    std::string part;
    bool held;
  };
  const Case cases[] = {
      {"a.txt", true},
      {"CON", false},
      {"con", false},
      {"Con.txt", false},
      {"NUL.tar.gz", false},
      {"nul .txt", false},
      {"PRN", false},
      {"AUX.dll", false},
      {"COM1", false},
      {"com9.log", false},
      {"LPT1", false},
      {"lpt9.txt", false},
      {"COM\xC2\xB9", false},
      {"LPT\xC2\xB3.txt", false},
      {"COM0", true},
      {"COM10", true},
      {"LPT", true},
      {"CONSOLE", true},
      {"ACON", true},
      {"con_", true},
      {"trail.", false},
      {"trailsp ", false},
      {"...", false},
      {".hidden", true},
      {" lead", true},
      {"a*b", false},
      {"q?", false},
      {"quo\"te", false},
      {"lt<", false},
      {"gt>", false},
      {"pi|pe", false},
      {"a:b", false},
      {"tab\there", false},
      {"new\nline", false},
      {std::string("x\x1F"), false},
      {"del\x7F", true},
      {"\xC3\xA9t\xC3\xA9", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
    EXPECT_EQ(WindowsCanHold(c.part), c.held);
  }
}

// Equal WindowsCaseKey values mean Windows takes the names as one. Folding maps one letter to one
// letter only, applies no normalisation, and leaves letters past the first plane alone. Bytes that
// are not UTF-8 compare as they are.
TEST(EntryNameTest, NamesCompareAsWindowsComparesThem) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"readme.TXT", "README.txt", true},
      {"\xC3\x89t\xC3\xA9.txt", "\xC3\xA9T\xC3\x89.TXT", true},        // Été, éTÉ
      {"\xCE\xA3\xCE\xBF\xCF\x86", "\xCF\x83\xCE\x9F\xCE\xA6", true},  // Greek
      {"\xD0\x96", "\xD0\xB6", true},                                  // Cyrillic
      {"\xC3\x9F", "SS", false},                        // no folding beyond one letter
      {"\xC4\xB1", "I", false},                         // the dotless i keeps its case
      {"e\xCC\x81", "\xC3\xA9", false},                 // no normalisation
      {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80", false},  // past the first plane
      {"\xFF\xFE", "\xFF\xFE", true},                   // no UTF-8: bytes as they are
      {"a", "b", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " | " + c.b);
    EXPECT_EQ(WindowsCaseKey(c.a) == WindowsCaseKey(c.b), c.same);
  }
}

}  // namespace
}  // namespace setup::engine
