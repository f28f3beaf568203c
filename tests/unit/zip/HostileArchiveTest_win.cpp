// The engine is never searched for under Windows when its file is missing: a folder added
// to this process's DLL search holds the marker module under the engine's name.
#include <windows.h>

#include <gtest/gtest.h>

#include "HostileArchiveTest.h"

namespace fs = std::filesystem;

namespace setup::test {
namespace {

// With an expected digest, an engine missing from DLLDirectory is a failure, even when
// the system's library search would find a module of that name.
TEST_F(HostileArchiveTest, NoSearchForTheEngineWhenItIsMissing) {
  MakeZip("main.zip", {{"a.txt", "a"}});
  fs::remove(Native("DelZip179.dll"));
  ASSERT_TRUE(SetDllDirectoryW(MarkerModule().parent_path().c_str()));
  const std::string message = Run("main.zip");
  SetDllDirectoryW(nullptr);
  EXPECT_EQ(message,
            "Unzip Error:10: Cannot load the extraction engine C:\\KORVANEMAIN\\DelZip179.dll: "
            "it does not exist");
  EXPECT_FALSE(fs::exists(Marker()));
  EXPECT_TRUE(fs::exists(Native("main.zip")));
}

}  // namespace
}  // namespace setup::test
