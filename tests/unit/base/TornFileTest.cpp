// Every file the program rewrites in place (when its folder takes no new entry) on a
// small file system that runs out of room part-way: the file holds its old bytes or its
// new ones, never new lines over old. A tmpfs is mounted in a private mount namespace of
// a child process, which then works as an ordinary user beside a root-owned folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/base/Exception.h"
#include "platform/base/FileSystem.h"
#include "platform/base/TextCodec.h"
#include "platform/inifile/IniFile.h"
#include "platform/launcher/DesktopLauncher_posix.h"
#include "platform/registry/Registry.h"
#include "platform/shelllink/ShellLinkObject.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "unit/base/OrdinaryUser.h"

namespace fs = std::filesystem;

namespace setup {
namespace {

std::size_t PageSize() {
  return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// More than one page: the new bytes need a block the old file does not have.
std::string Long(char letter) {
  return std::string(PageSize() + 512, letter);
}

// Text padded with a comment line to just under one page, the old file's one block.
std::string NearlyAPage(const std::string& text) {
  const std::size_t room = PageSize() - 16 - text.size() - 4;
  return text + "; " + std::string(room, 'o') + "\r\n";
}

struct Case {
  const char* what;
  const char* file;  // below the prefix
  std::string old;   // its bytes before
  // Rewrites the file through its own writer; whether the writer reported success.
  std::function<bool(const FileSystem& files, const fs::path& prefix)> write;
};

// Fills the file system that holds folder to its last byte.
void Fill(const fs::path& folder) {
  const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) ::_exit(120);
  const std::string block(65536, 'f');
  for (std::size_t size = block.size(); size > 0; size /= 2)
    while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
    }
  ::close(fd);
}

// What became of the file, run in a child process: "in place" (new bytes, same inode),
// "old kept" (and the writer said it failed), or what went wrong.
std::string Outcome(const Case& c, const fs::path& mountPoint, bool full) {
  return test::TextFromChild([&]() -> std::string {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
        ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=256k,mode=0755") != 0)
      return "no private tmpfs";
    const fs::path prefix = mountPoint / "prefix";
    const fs::path file = prefix / c.file;
    fs::create_directories(prefix / "drive_c");
    fs::create_directories(prefix / "dosdevices");
    fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
    fs::create_directories(file.parent_path());
    test::WriteFile(file, c.old);
    if (::chown(file.c_str(), test::kNobody, test::kNobody) != 0) return "no chown";
    fs::permissions(file, fs::perms(0666));
    struct stat before {};
    ::stat(file.c_str(), &before);
    if (full) Fill(mountPoint);
    if (::setgroups(0, nullptr) != 0 || ::setgid(test::kNobody) != 0 ||
        ::setuid(test::kNobody) != 0)
      return "still root";
    const FileSystem files(prefix);
    const bool reported = c.write(files, prefix);
    struct stat after {};
    if (::stat(file.c_str(), &after) != 0) return "gone";
    const std::string bytes = test::ReadFile(file);
    if (after.st_ino != before.st_ino) return "replaced, not rewritten in place";
    if (bytes == c.old) return reported ? "old kept, success reported" : "old kept";
    if (!reported) return "changed, failure reported";
    if (bytes.size() <= c.old.size()) return "shorter";
    return "in place";
  });
}

TEST(TornFile, AFullDiskDuringAnInPlaceRewriteKeepsTheOldBytes) {
  if (::geteuid() != 0) {
    if (std::getenv("SETUP_CI")) FAIL() << "mounting a small file system needs root";
    GTEST_SKIP() << "mounting a small file system needs root";
  }
  const Case cases[] = {
      {"the settings file", "drive_c/KORVANEMAIN/SETUP.INI", NearlyAPage("[SETUP]\r\nTAAL=NLB\r\n"),
       [](const FileSystem& files, const fs::path&) {
         try {
           TIniFile(files, "C:\\KORVANEMAIN\\SETUP.INI")
               .WriteString("SETUP", "DATA_DIRECTORY", "C:\\KORVANEMAIN\\DATA");
           return true;
         } catch (const EIniFileException&) {
           return false;
         }
       }},
      {"the registry hive", "user.reg",
       NearlyAPage("WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21\n\n"),
       [](const FileSystem& files, const fs::path&) {
         return TRegistry(files).OpenKey("\\Software\\Korvane", true);
       }},
      {"the shortcut", "drive_c/Desk/KORVANE.lnk", NearlyAPage(""),
       [](const FileSystem& files, const fs::path&) {
         ShellLinkObject link(files);
         link.SetPath("C:\\KORVANEMAIN\\KORVANEMAIN.EXE");
         link.SetDescription(Long('d').c_str());
         return link.Save(Utf8ToUtf16("C:\\Desk\\KORVANE.lnk").c_str(), false) == S_OK;
       }},
      {"the desktop launcher", "Desktop/Korvane.desktop", NearlyAPage(""),
       [](const FileSystem&, const fs::path& prefix) {
         return WriteDesktopLauncher(
             prefix / "Desktop",
             {"Korvane", prefix, "C:\\" + Long('p') + "\\KORVANEMAIN.EXE", prefix / "drive_c"});
       }},
  };
  test::TempDir mountPoint;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Outcome(c, mountPoint.Path(), false), "in place");
    EXPECT_EQ(Outcome(c, mountPoint.Path(), true), "old kept");
  }
}

}  // namespace
}  // namespace setup
