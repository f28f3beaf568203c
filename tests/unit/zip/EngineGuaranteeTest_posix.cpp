// The engine's guarantees that only Linux has: the module mapped from a sealed copy in
// memory, the load without /proc, links in the engine's place, and the entry places read
// from a descriptor.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#include <zip.h>

#include <fstream>
#include <functional>
#include <set>
#include <variant>

#include "ArchiveTool.h"
#include "EngineDigest.h"
#include "EngineGuaranteeTest.h"
#include "engine/DelZipEngine.h"
#include "engine/EntryPlaces.h"
#include "platform/zip/EngineLibrary.h"
#include "support/ChildProcess.h"

namespace fs = std::filesystem;

namespace setup::test {
namespace {

struct Mapping {
  std::string range;  // start-end
  std::string file;
};

// The file-backed mappings of this process whose file name holds part.
std::vector<Mapping> MappingsOf(const std::string& part) {
  std::vector<Mapping> found;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const std::size_t slash = line.find('/');
    if (slash == std::string::npos || line.find(part, slash) == std::string::npos) continue;
    found.push_back({line.substr(0, line.find(' ')), line.substr(slash)});
  }
  return found;
}

// The module runs from the sealed copy in memory, never from the installed file, and the
// copy cannot be changed under it.
TEST_F(EngineGuaranteeTest, TheEngineIsMappedFromTheSealedCopy) {
  EngineLibrary engine;
  ASSERT_EQ(engine.Load(files_, "C:\\KORVANEMAIN\\", build::kEngineDigest), 0) << engine.Error();
  const std::vector<Mapping> mappings = MappingsOf("DelZip179.dll");
  ASSERT_FALSE(mappings.empty());
  for (const Mapping& mapping : mappings) {
    SCOPED_TRACE(mapping.file);
    EXPECT_EQ(mapping.file.rfind("/memfd:DelZip179.dll", 0), 0u);
    EXPECT_EQ(mapping.file.find(install_.string()), std::string::npos);
  }
  if (::geteuid() != 0) {
    if (std::getenv("SETUP_CI")) FAIL() << "reading the seals of a mapping needs root";
    GTEST_SKIP() << "reading the seals of a mapping needs root";
  }
  const int copy = ::open(("/proc/self/map_files/" + mappings.front().range).c_str(), O_RDONLY);
  ASSERT_GE(copy, 0);
  const int seals = ::fcntl(copy, F_GET_SEALS);
  ::close(copy);
  for (const int seal : {F_SEAL_WRITE, F_SEAL_SHRINK, F_SEAL_GROW, F_SEAL_SEAL})
    EXPECT_TRUE(seals & seal) << "seal " << seal << " missing from " << seals;
}

// Without /proc the sealed copy has no name the loader can open: the load fails and says
// so, rather than loading the installed file instead.
TEST_F(EngineGuaranteeTest, WithoutProcTheLoadFailureSaysWhatIsMissing) {
  MakeRawZip(Native("a.zip"), {{"ok.txt", "ok"}});
  const std::string text = TextFromChild([this] {
    // A private mount namespace with /proc hidden; as an ordinary user, in a user
    // namespace of its own.
    const int flags = ::geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWNS | CLONE_NEWUSER;
    if (::unshare(flags) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", "/proc", "tmpfs", 0, "size=16k") != 0)
      return std::string("no private mount namespace");
    return UnzipMessage(zip_, files_, "C:\\KORVANEMAIN\\a.zip") + "|" +
           (fs::exists(Native("ok.txt")) ? "extracted" : "nothing extracted");
  });
  EXPECT_EQ(text,
            "Unzip Error:10: Cannot load the extraction engine C:\\KORVANEMAIN\\DelZip179.dll: the "
            "proc file system, through which it is loaded from its checked copy in memory, is "
            "not mounted|nothing extracted");
}

// A link in the engine's place is not written through either.
TEST_F(EngineGuaranteeTest, AnEntryNamedLikeTheEngineIsRefusedThroughALink) {
  const fs::path kept = Native("DelZip179.dll");
  const fs::path target = prefix_.Path() / "target.dll";
  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"a link to a file",
       [&] {
         WriteFile(target, "target");
         fs::create_symlink(target, kept);
       }},
      {"a dangling link", [&] { fs::create_symlink(prefix_.Path() / "gone.dll", kept); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(target);
    ExpectEngineNamesRefused(c.arrange);
    if (fs::exists(target)) {
      EXPECT_EQ(ReadFile(target), "target");
    }
  }
}

// Entries whose data partly overlap (one's header inside the other's data, not at the
// same place) are refused before anything is written, as wholly shared ones are.
TEST(EntryPlacesTest, PartlyOverlappingEntriesAreRefused) {
  TempDir folder;
  const fs::path archive = folder / "overlap.zip";
  const ToolResult made = RunArchiveTool({{"python3", "part-overlap.py", "{archive}"}, {}, {}});
  ASSERT_EQ(made.status, 0);
  ASSERT_TRUE(made.archive);
  WriteFile(archive, *made.archive);
  const int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  int error = 0;
  zip_t* zip = zip_fdopen(::dup(fd), ZIP_RDONLY, &error);
  ASSERT_NE(zip, nullptr) << error;
  // The library itself takes the archive as sound.
  zip_stat_t stat;
  ASSERT_EQ(zip_stat_index(zip, 1, 0, &stat), 0);
  EXPECT_STREQ(stat.name, "b.txt");
  const auto places = engine::ReadEntryPlaces(fd, zip);
  const auto* refused = std::get_if<engine::PlacesRefused>(&places);
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->text, "entries a.txt and b.txt share their data");
  EXPECT_EQ(refused->zipError, ZIP_ER_INCONS);
  zip_discard(zip);
  ::close(fd);
}

}  // namespace
}  // namespace setup::test
