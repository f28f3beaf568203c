// The zip component's library search under Windows: a folder added to this process's DLL
// search holds the engine.
#include <windows.h>

#include <gtest/gtest.h>

#include "ZipMasterTest.h"

namespace fs = std::filesystem;

namespace setup::test {
namespace {

// Without an expected digest and without the file in DLLDirectory, the system's library
// search is asked for the bare name.
TEST_F(ZipMasterTest, WithoutTheFileInDllDirectoryTheSystemSearchFindsTheEngine) {
  const fs::path folder = prefix_.Path() / "search";
  fs::create_directories(folder);
  WriteFile(folder / "DelZip179.dll", ReadFile(SETUP_ENGINE_FILE));
  MakeZip("main.zip", {{"a.txt", "a"}});
  zip_.SetEngineDigest("");
  zip_.SetDLLDirectory("C:\\");
  ASSERT_TRUE(SetDllDirectoryW(folder.c_str()));
  const std::string message = Run();
  SetDllDirectoryW(nullptr);
  EXPECT_EQ(message, "");
  EXPECT_EQ(ReadFile(Native("a.txt")), "a");
}

}  // namespace
}  // namespace setup::test
