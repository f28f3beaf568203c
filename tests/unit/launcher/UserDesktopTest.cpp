#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "platform/launcher/UserDesktop_posix.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace setup {
namespace {

TEST(UserDirs, DesktopFolderNamedByTheLastValidLine) {
  const fs::path home = "/home/an";
  const std::pair<const char*, std::optional<fs::path>> cases[] = {
      {"", std::nullopt},
      {"XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", "/home/an/Bureau"},
      {"# comment\nXDG_DOWNLOAD_DIR=\"$HOME/x\"\n  XDG_DESKTOP_DIR = \"$HOME/Bureaublad\"\n",
       "/home/an/Bureaublad"},
      {"XDG_DESKTOP_DIR=\"/srv/desk\"", "/srv/desk"},
      {"XDG_DESKTOP_DIR=\"$HOME\"\n", "/home/an"},
      {"XDG_DESKTOP_DIR=\"$HOME/\"\n", "/home/an/"},
      {"XDG_DESKTOP_DIR=\"$HOME/Mon \\\"Bureau\\\" \\$x\"\n", "/home/an/Mon \"Bureau\" $x"},
      {"XDG_DESKTOP_DIR=\"$HOME/Bureau/\"\n", "/home/an/Bureau/"},
      {"XDG_DESKTOP_DIR=\"$HOME/a/../Desk\"\n", "/home/an/Desk"},
      {"XDG_DESKTOP_DIR=\"$HOME/A\"\nXDG_DESKTOP_DIR=\"$HOME/B\"\n", "/home/an/B"},
      {"XDG_DESKTOP_DIR=\"$HOME/A\"\nXDG_DESKTOP_DIR=\"relative\"\n", "/home/an/A"},
      {"XDG_DESKTOP_DIR=\"$HOMEWARD\"\n", std::nullopt},
      {"XDG_DESKTOP_DIR=$HOME/unquoted\n", std::nullopt},
      {"XDG_DESKTOP_DIR=\"$HOME/unclosed\n", std::nullopt},
      {"# XDG_DESKTOP_DIR=\"$HOME/commented\"\n", std::nullopt},
      {"XDG_DESKTOP_DIRS=\"$HOME/other\"\n", std::nullopt},
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\" # comment\n", "/home/an/Desktop"},
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\t# the \"real\" one\n", "/home/an/Desktop"},
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"#comment\n", "/home/an/Desktop"},
      {"XDG_DESKTOP_DIR=\"$HOME/Desk#top\"\n", "/home/an/Desk#top"},
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"   \r\n", std::nullopt},
      {"XDG_DESKTOP_DIR=\"$HOME/a\\b\"\n", "/home/an/a\\b"},
      {"XDG_DESKTOP_DIR=\"$HOME/a\\`b\"\n", "/home/an/a`b"},
      {"XDG_DESKTOP_DIR=\"$HOME/a\"b\n", std::nullopt},
      {"XDG_DESKTOP_DIR=\"$HOME/a\" \"b\"\n", std::nullopt},
      {"XDG_DESKTOP_DIR=\"$HOME/A\"\nXDG_DESKTOP_DIR=\"$HOME/B\" junk\n", "/home/an/A"},
  };
  for (const auto& [contents, expected] : cases)
    EXPECT_EQ(DesktopDirFromUserDirs(contents, home), expected) << contents;
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(UserDirs, TheUsersDesktopFolder) {
  test::TempDir home;
  ScopedEnv setHome("HOME", home.Path().c_str());
  ScopedEnv noConfigHome("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(UserDesktopFolder(), home / "Desktop");

  test::WriteFile(home / ".config" / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
  EXPECT_EQ(UserDesktopFolder(), home / "Bureau");

  test::WriteFile(home / "conf" / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"/elsewhere\"\n");
  {
    ScopedEnv configHome("XDG_CONFIG_HOME", (home / "conf").c_str());
    EXPECT_EQ(UserDesktopFolder(), "/elsewhere");
  }
  {
    ScopedEnv relativeConfigHome("XDG_CONFIG_HOME", "conf");
    EXPECT_EQ(UserDesktopFolder(), home / "Bureau");
  }

  // A FIFO in its place is not waited on.
  fs::remove(home / ".config" / "user-dirs.dirs");
  ASSERT_EQ(::mkfifo((home / ".config" / "user-dirs.dirs").c_str(), 0644), 0);
  EXPECT_EQ(UserDesktopFolder(), home / "Desktop");
}

TEST(UserDirs, NoDesktopWithoutAnAbsoluteHome) {
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/home"}) {
    ScopedEnv setHome("HOME", value);
    EXPECT_FALSE(UserDesktopFolder()) << (value ? value : "(unset)");
  }
}

}  // namespace
}  // namespace setup
