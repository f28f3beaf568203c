// What extraction does to what already lies in the install folder: links planted where
// the archive's folders go, files it replaces (their modes, read-only ones) and what an
// interrupted extraction left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>

#include "ZipFixture.h"
#include "engine/DelZipEngine.h"
#include "platform/base/Exception.h"
#include "support/ChildProcess.h"
#include "transfer/Unzip.h"
#include "unit/base/OrdinaryUser.h"

namespace fs = std::filesystem;

namespace setup::test {
namespace {

using LocalFilesTest = ZipFixture;

// Names below folder, recursively, links not followed.
std::set<std::string> Tree(const fs::path& folder) {
  std::set<std::string> names;
  for (auto item = fs::recursive_directory_iterator(folder); item != fs::end(item); ++item)
    names.insert(item->path().lexically_relative(folder).string());
  return names;
}

fs::perms Mode(const fs::path& path) {
  return fs::symlink_status(path).permissions();
}

// A link where a folder of the archive goes is never followed: the entry fails and says
// so, the link stays as the user may have made it, the rest of the archive lands.
TEST_F(LocalFilesTest, PlantedLinksAreNeverFollowed) {
  const fs::path outside = prefix_.Path() / "outside";
  struct Case {
    const char* what;
    std::function<void()> plant;
    const char* entry;
  };
  const Case cases[] = {
      {"a link in place of a folder",
       [&] { fs::create_directory_symlink(outside, Native("DATA")); }, "DATA/x.txt"},
      {"the same link spelt otherwise by the archive",
       [&] { fs::create_directory_symlink(outside, Native("sub")); }, "SUB/x.txt"},
      {"a link deeper down",
       [&] {
         fs::create_directories(Native("a"));
         fs::create_directory_symlink(outside, Native("a/b"));
       },
       "A/B/c/x.txt"},
      {"a link that stays inside the install folder",
       [&] {
         fs::create_directories(Native("real"));
         fs::create_directory_symlink("real", Native("alias"));
       },
       "alias/x.txt"},
      {"a dangling link", [&] { fs::create_directory_symlink(outside / "gone", Native("gone")); },
       "gone/x.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartAfresh();
    fs::create_directories(outside);
    c.plant();
    const std::set<std::string> before = Tree(install_);
    MakeRawZip(Native("links.zip"), {{c.entry, "x"}, {"ok.txt", "ok"}});
    std::string shown = c.entry;
    std::replace(shown.begin(), shown.end(), '/', '\\');
    EXPECT_EQ(UnzipMessage(zip_, files_, "C:\\KORVANEMAIN\\links.zip"),
              "Unzip Error:3: Refused " + shown + ": it leads through a symbolic link");
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_EQ(ReadFile(Native("ok.txt")), "ok");
    std::set<std::string> after = Tree(install_);
    after.erase("ok.txt");
    after.erase("links.zip");  // kept, as after every failure
    EXPECT_EQ(after, before);
    fs::remove_all(outside);
  }
}

// A link in place of a file is replaced by the file, never written through.
TEST_F(LocalFilesTest, ALinkInPlaceOfAFileIsReplaced) {
  const fs::path outside = prefix_.Path() / "outside.txt";
  WriteFile(outside, "theirs");
  fs::create_symlink(outside, Native("f.txt"));
  MakeRawZip(Native("a.zip"), {{"F.TXT", "ours"}});
  EXPECT_EQ(UnzipMessage(zip_, files_, "C:\\KORVANEMAIN\\a.zip"), "");
  EXPECT_FALSE(fs::is_symlink(Native("f.txt")));
  EXPECT_EQ(ReadFile(Native("f.txt")), "ours");
  EXPECT_EQ(ReadFile(outside), "theirs");
}

// A replaced file keeps its mode; a read-only one (no write permission at all, as Wine
// shows the read-only attribute) is not replaced, as the settings file is not.
TEST_F(LocalFilesTest, ReplacedFilesKeepTheirModeAndReadOnlyOnesStay) {
  struct Case {
    const char* what;
    fs::perms before;  // none: no file yet
    std::string message;
    fs::perms after;
    const char* contents;
  };
  const mode_t mask = ::umask(022);
  ::umask(mask);
  const std::string readOnly = "Unzip Error:" + std::to_string(DZ_ERR_WRITE | EACCES << 16) +
                               ": Cannot replace f.txt: the file is read-only";
  const Case cases[] = {
      {"a program file", fs::perms(0750), "", fs::perms(0750), "new"},
      {"a private file", fs::perms(0600), "", fs::perms(0600), "new"},
      {"a file writable by its group", fs::perms(0664), "", fs::perms(0664), "new"},
      {"a new file", fs::perms::none, "", fs::perms(0666 & ~mask), "new"},
      {"a read-only file", fs::perms(0444), readOnly, fs::perms(0444), "old"},
      {"a read-only program", fs::perms(0555), readOnly, fs::perms(0555), "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartAfresh();
    if (c.before != fs::perms::none) {
      WriteFile(Native("f.txt"), "old");
      fs::permissions(Native("f.txt"), c.before);
    }
    MakeRawZip(Native("a.zip"), {{"f.txt", "new"}, {"ok.txt", "ok"}});
    const std::string message = UnzipMessage(zip_, files_, "C:\\KORVANEMAIN\\a.zip");
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(Mode(Native("f.txt")), c.after);
    EXPECT_EQ(ReadFile(Native("f.txt")), c.contents);
    EXPECT_EQ(ReadFile(Native("ok.txt")), "ok");
    fs::permissions(Native("f.txt"), fs::perms(0644));
  }
}

// A file this user may not write is read-only to it, whatever its mode says to others:
// it is not replaced, though the folder would let the replacement through.
TEST_F(LocalFilesTest, AFileThisUserMayNotWriteStays) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a file of another user";
  WriteFile(Native("f.txt"), "theirs");
  fs::permissions(Native("f.txt"), fs::perms(0644));
  MakeRawZip(Native("a.zip"), {{"f.txt", "ours"}, {"ok.txt", "ok"}});
  fs::permissions(install_, fs::perms(0777));
  OpenToOthers(prefix_.Path(), install_);
  const std::string message = TextFromChild([this] {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
      return std::string("still root");
    return UnzipMessage(zip_, files_, "C:\\KORVANEMAIN\\a.zip");
  });
  EXPECT_EQ(message, "Unzip Error:" + std::to_string(DZ_ERR_WRITE | EACCES << 16) +
                         ": Cannot replace f.txt: the file is read-only");
  EXPECT_EQ(ReadFile(Native("f.txt")), "theirs");
  EXPECT_EQ(ReadFile(Native("ok.txt")), "ok");
}

bool IsOurTemporary(const std::string& name) {
  return name.rfind(".dz", 0) == 0 && name.find('-') != std::string::npos;
}

// An extraction killed part-way leaves its temporary files; the next extraction in the
// folder clears them away, and only them.
TEST_F(LocalFilesTest, LeftoversOfAKilledExtractionGoWhenTheNextStarts) {
  // The engine's own copy in memory stays below the limit, the entries do not.
  const auto most = static_cast<rlim_t>(fs::file_size(SETUP_ENGINE_FILE) + (4 << 20));
  const std::size_t entrySize = most + (4 << 20);
  MakeRawZip(Native("big.zip"), {{"one.bin", std::string(entrySize, '1')},
                                 {"DATA/two.bin", std::string(entrySize, '2')}});
  fs::create_directories(Native("DATA"));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The system kills the extraction once a file grows past this, in the middle of an
    // entry.
    const rlimit limit{most, most};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_DFL);
    UnzipMessage(zip_, files_, "C:\\KORVANEMAIN\\big.zip");
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  std::set<std::string> left;
  for (const auto& name : Tree(install_))
    if (IsOurTemporary(fs::path(name).filename().string())) left.insert(name);
  ASSERT_FALSE(left.empty());

  // Not ours to take: another name, and a file of a process still running.
  WriteFile(Native(".dzkept"), "k");
  WriteFile(Native("DATA/.dz1-7"), "k");
  WriteFile(Native("DATA/.dz12-x"), "k");
  fs::remove(Native("big.zip"));
  MakeRawZip(Native("next.zip"), {{"DATA/new.txt", "new"}});
  EXPECT_EQ(UnzipMessage(zip_, files_, "C:\\KORVANEMAIN\\next.zip"), "");
  for (const auto& name : left) EXPECT_FALSE(fs::exists(Native(name))) << name;
  EXPECT_TRUE(fs::exists(Native(".dzkept")));
  EXPECT_TRUE(fs::exists(Native("DATA/.dz1-7")));
  EXPECT_TRUE(fs::exists(Native("DATA/.dz12-x")));
  EXPECT_EQ(ReadFile(Native("DATA/new.txt")), "new");
}

}  // namespace
}  // namespace setup::test
