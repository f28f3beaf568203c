// The zip component's case that only Linux has: the library search path of a process.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ZipMasterTest.h"
#include "support/ChildProcess.h"
#include "transfer/Unzip.h"

namespace fs = std::filesystem;

namespace setup::test {
namespace {

// Without an expected digest and without the file in DLLDirectory, the system's library
// search is asked for the bare name; the search path is fixed when a process starts, so
// a child run shows it.
TEST_F(ZipMasterTest, WithoutTheFileInDllDirectoryTheSystemSearchFindsTheEngine) {
  if (std::getenv("SETUP_ZIP_SEARCH_CHILD")) {
    MakeZip("main.zip", {{"a.txt", "a"}});
    zip_.SetEngineDigest("");
    zip_.SetDLLDirectory("C:\\");
    EXPECT_EQ(Run(), "");
    EXPECT_EQ(ReadFile(Native("a.txt")), "a");
    return;
  }
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string folder = fs::path(SETUP_ENGINE_FILE).parent_path().string();
  EXPECT_EQ(RunCommand({"env", "SETUP_ZIP_SEARCH_CHILD=1", "LD_LIBRARY_PATH=" + folder, self,
                        "--gtest_filter=ZipMasterTest.WithoutTheFileInDllDirectory*"}),
            0);
}

}  // namespace
}  // namespace setup::test
