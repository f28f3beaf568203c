// Hostile cases that only Linux has: a module held under the name the sealed copy of the
// engine gets, and the library search path of a process.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "HostileArchiveTest.h"
#include "support/ChildProcess.h"

namespace fs = std::filesystem;

namespace setup::test {
namespace {

// The loader knows modules by the name they were opened under. A module still loaded
// under the name the sealed copy of the engine would get (here a stand-in engine, held by
// the test) is not taken for the engine: the verified engine is loaded and extracts.
TEST_F(HostileArchiveTest, AModuleHeldUnderTheSealedCopysNameIsNotTakenForTheEngine) {
  const int first = open("/dev/null", O_RDONLY);
  const int memory = memfd_create("stand-in", MFD_CLOEXEC);  // the number the copy will get
  ASSERT_GE(first, 0);
  ASSERT_GE(memory, 0);
  const std::string standIn = ReadFile(fs::path(SCRIPT_ENGINE_DIR) / "v300" / "DelZip179.dll");
  ASSERT_EQ(write(memory, standIn.data(), standIn.size()), static_cast<ssize_t>(standIn.size()));
  void* held = dlopen(("/proc/self/fd/" + std::to_string(memory)).c_str(), RTLD_NOW);
  ASSERT_NE(held, nullptr);
  close(memory);
  close(first);
  MakeZip("main.zip", {{"a.txt", "a"}, {"sub/b.txt", "b"}});
  EXPECT_EQ(Run("main.zip"), "");
  EXPECT_EQ(ReadFile(Native("sub/b.txt")), "b");
  EXPECT_FALSE(fs::exists(Native("main.zip")));
  dlclose(held);
}

// With an expected digest, an engine missing from DLLDirectory is a failure, even when
// the system's library search would find a module of that name.
TEST_F(HostileArchiveTest, NoSearchForTheEngineWhenItIsMissing) {
  if (std::getenv("SETUP_ZIP_NO_SEARCH_CHILD")) {
    MakeZip("main.zip", {{"a.txt", "a"}});
    fs::remove(Native("DelZip179.dll"));
    EXPECT_EQ(Run("main.zip"),
              "Unzip Error:10: Cannot load the extraction engine "
              "C:\\KORVANEMAIN\\DelZip179.dll: it does not exist");
    EXPECT_FALSE(fs::exists(Marker()));
    return;
  }
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(RunCommand({"env", "SETUP_ZIP_NO_SEARCH_CHILD=1",
                        "LD_LIBRARY_PATH=" + MarkerModule().parent_path().string(), self,
                        "--gtest_filter=HostileArchiveTest.NoSearchForTheEngine*"}),
            0);
  EXPECT_FALSE(fs::exists(Marker()));
}

}  // namespace
}  // namespace setup::test
