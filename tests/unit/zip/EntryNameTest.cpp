// Which entry names may be written below the extraction folder, and where.
#include <gtest/gtest.h>

#include "engine/EntryName.h"

namespace setup::engine {
namespace {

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
    ASSERT_EQ(!route, c.refused);
    if (!route) continue;
    EXPECT_EQ(route->parts, c.parts);
    EXPECT_EQ(route->folder, c.folder);
  }
}

}  // namespace
}  // namespace setup::engine
