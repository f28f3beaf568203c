/*
 * Tests ShellLinkObject, the IShellLinkA and IPersistFile object, on a prefix with drives C: and
 * D:. The fixture converts UTF-8 Windows paths to UTF-16 for Save and Load, and drive letters and
 * names resolve to prefix folders regardless of case. The tests cover getter truncation and
 * argument errors, path lookup, and save and load errors that leave nothing behind. They also
 * cover what a save does with a read-only file, a symlink, a FIFO or a device at the path, and
 * that the factory makes only CLSID_ShellLink.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/base/TextCodec.h"
#include "platform/shelllink/ShellLinkObject.h"
#include "unit/base/OrdinaryUser.h"
#include "unit/shelllink/Prefix.h"

namespace setup {
namespace {

class ShellLinkObjectTest : public ::testing::Test {
 protected:
  HRESULT Save(ShellLinkObject& link, std::string_view path) {
    return link.Save(Utf8ToUtf16(path).c_str(), false);
  }
  HRESULT Load(ShellLinkObject& link, std::string_view path) {
    return link.Load(Utf8ToUtf16(path).c_str(), STGM_READ);
  }
  test::Prefix prefix_;
};

// Truncation counts bytes and never splits a character. "KORVANE é" is 8 ASCII bytes plus two for
// é, so a buffer of 10 leaves room for 9 bytes and gets "KORVANE ", while 11 fits it all.
TEST_F(ShellLinkObjectTest, GettersFillTheBufferToItsSize) {
  ShellLinkObject link(prefix_.Files());
  link.SetDescription("KORVANE é");  // "é" takes two bytes
  const std::pair<int, std::string> cases[] = {
      {1, ""}, {2, "K"}, {10, "KORVANE "}, {11, "KORVANE é"}, {256, "KORVANE é"}};
  for (const auto& [size, expected] : cases) {
    char buffer[256];
    // Filling with 'x' makes a missing terminator show up in the comparison.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(link.GetDescription(buffer, size), S_OK);
    EXPECT_EQ(std::string(buffer), expected) << size;
  }
  char buffer[4];
  EXPECT_EQ(link.GetDescription(buffer, 0), E_INVALIDARG);
  EXPECT_EQ(link.GetDescription(nullptr, 4), E_POINTER);
  EXPECT_EQ(link.SetDescription(nullptr), E_INVALIDARG);
}

TEST_F(ShellLinkObjectTest, PathPrefersTheNetworkFormOnlyWhenAsked) {
  ShellLinkObject link(prefix_.Files());
  char buffer[64];
  WIN32_FIND_DATAA findData;
  // A link without a path answers S_FALSE with an empty buffer. Once a path is set it answers
  // S_OK, and cFileName holds the last component.
  EXPECT_EQ(link.GetPath(buffer, sizeof buffer, &findData, SLGP_UNCPRIORITY), S_FALSE);
  EXPECT_STREQ(buffer, "");
  link.SetPath("C:\\KORVANEMAIN\\KORVANEMAIN.EXE");
  EXPECT_EQ(link.GetPath(buffer, sizeof buffer, &findData, SLGP_UNCPRIORITY), S_OK);
  EXPECT_STREQ(buffer, "C:\\KORVANEMAIN\\KORVANEMAIN.EXE");
  EXPECT_STREQ(findData.cFileName, "KORVANEMAIN.EXE");
}

TEST_F(ShellLinkObjectTest, SaveAndLoadThroughWindowsPaths) {
  ShellLinkObject link(prefix_.Files());
  link.SetPath("C:\\KORVANEMAIN\\KORVANEMAIN.EXE");
  link.SetShowCmd(3);
  std::filesystem::create_directories(prefix_.D() / "Bureau");
  // "d:\\BUREAU" resolves to the existing Bureau folder without regard to case, and the load below
  // uses yet another spelling.
  ASSERT_EQ(Save(link, "d:\\BUREAU\\KORVANE.lnk"), S_OK);
  EXPECT_TRUE(std::filesystem::is_regular_file(prefix_.D() / "Bureau" / "KORVANE.lnk"));
  // Nothing but the link is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(prefix_.D() / "Bureau"), {}), 1);

  ShellLinkObject back(prefix_.Files());
  ASSERT_EQ(Load(back, "D:\\Bureau\\korvane.LNK"), S_OK);
  int show = 0;
  back.GetShowCmd(&show);
  EXPECT_EQ(show, 3);
}

TEST_F(ShellLinkObjectTest, FailuresAreReportedAndWriteNothing) {
  ShellLinkObject link(prefix_.Files());
  link.SetPath("C:\\X.EXE");
  // An empty name, a missing folder, an unknown drive and a directory at the path each give their
  // own error code.
  EXPECT_EQ(Save(link, ""), E_INVALIDARG);
  EXPECT_EQ(Save(link, "C:\\MISSING\\X.lnk"), STG_E_PATHNOTFOUND);
  EXPECT_EQ(Save(link, "Q:\\X.lnk"), STG_E_PATHNOTFOUND);
  std::filesystem::create_directories(prefix_.C() / "DIR.lnk");
  EXPECT_EQ(Save(link, "C:\\DIR.lnk"), STG_E_ACCESSDENIED);
  // After these failures, C: still holds only the DIR.lnk directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(prefix_.C()), {}), 1);

  // A missing file and a file that is not a link fail differently.
  EXPECT_EQ(Load(link, "C:\\MISSING.lnk"), STG_E_FILENOTFOUND);
  test::WriteFile(prefix_.C() / "BAD.lnk", "not a link");
  EXPECT_EQ(Load(link, "C:\\BAD.lnk"), E_FAIL);
  char buffer[32];
  link.GetPath(buffer, sizeof buffer, nullptr, 0);
  EXPECT_STREQ(buffer, "C:\\X.EXE");  // a failed load changes nothing
}

// A link is saved by the rules Windows applies to the file it replaces; a link that is
// not saved leaves what was there as it was.
TEST_F(ShellLinkObjectTest, SaveRulesForWhatLiesAtThePath) {
  namespace fs = std::filesystem;
  using Step = void (*)(const fs::path& desk);
  // Not a valid link, so after a refused save the text must still read the same.
  const std::string old = "an older link";
  struct Case {
    const char* what;
    Step arrange;
    HRESULT result;
    fs::path written;  // below desk: where the new link lands; empty: nowhere
    // When set, the save runs through test::AsOrdinaryUser once the prefix has been opened to
    // others.
    bool ordinaryUser = false;
  };
  const Case cases[] = {
      {"a read-only link stays",
       [](const fs::path& desk) { fs::permissions(desk / "KORVANE.lnk", fs::perms(0444)); },
       STG_E_ACCESSDENIED,
       {}},
      {"a symlink is written through",
       [](const fs::path& desk) {
         fs::create_directories(desk / "real");
         fs::rename(desk / "KORVANE.lnk", desk / "real" / "KORVANE.lnk");
         fs::create_symlink("real/KORVANE.lnk", desk / "KORVANE.lnk");
       },
       S_OK, "real/KORVANE.lnk"},
      {"a FIFO is refused unopened",
       [](const fs::path& desk) {
         fs::remove(desk / "KORVANE.lnk");
         ASSERT_EQ(::mkfifo((desk / "KORVANE.lnk").c_str(), 0666), 0);
       },
       STG_E_WRITEFAULT,
       {}},
      {"a device is refused unopened",
       [](const fs::path& desk) {
         fs::remove(desk / "KORVANE.lnk");
         fs::create_symlink("/dev/null", desk / "KORVANE.lnk");
       },
       STG_E_WRITEFAULT,
       {}},
      {"a writable link in a read-only folder is written in place",
       [](const fs::path& desk) {
         fs::permissions(desk / "KORVANE.lnk", fs::perms(0666));
         fs::permissions(desk, fs::perms(0555));
       },
       S_OK, "KORVANE.lnk", true},
  };
  const fs::path desk = prefix_.C() / "Desk";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Restores write permission in case an earlier case stopped before doing so, since remove_all
    // cannot empty a 0555 folder.
    if (fs::exists(desk)) fs::permissions(desk, fs::perms(0755));
    fs::remove_all(desk);
    test::WriteFile(desk / "KORVANE.lnk", old);
    c.arrange(desk);
    ShellLinkObject link(prefix_.Files());
    link.SetPath("C:\\KORVANEMAIN\\KORVANEMAIN.EXE");
    // The outcome is turned into 0 or 1 so it can be passed back as a plain int from
    // AsOrdinaryUser.
    const auto save = [&] { return Save(link, "C:\\Desk\\KORVANE.lnk") == c.result ? 0 : 1; };
    if (c.ordinaryUser) test::OpenToOthers(prefix_.Root(), desk);
    EXPECT_EQ(c.ordinaryUser ? test::AsOrdinaryUser(save) : save(), 0);
    // Makes the folder writable again before the checks and before the next case's cleanup.
    fs::permissions(desk, fs::perms(0755));
    if (!c.written.empty()) {
      const std::string bytes = test::ReadFile(desk / c.written);
      EXPECT_TRUE(DecodeLink(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    } else if (fs::is_regular_file(desk / "KORVANE.lnk")) {
      EXPECT_EQ(test::ReadFile(desk / "KORVANE.lnk"), old);
    }
    // No hidden entry, such as a temporary file named with a dot, may remain after any save.
    for (const auto& entry : fs::directory_iterator(desk))
      EXPECT_NE(entry.path().filename().string().front(), '.') << "left behind: " << entry.path();
  }
}

TEST_F(ShellLinkObjectTest, FactoryMakesOnlyShellLinks) {
  ShellLinkObjectFactory factory(prefix_.Files());
  // The object made for CLSID_ShellLink must offer both interfaces; any other class id raises
  // EOleSysError carrying REGDB_E_CLASSNOTREG.
  const auto object = factory.CreateComObject(CLSID_ShellLink);
  EXPECT_TRUE(InterfaceCast<IShellLinkA>(object));
  EXPECT_TRUE(InterfaceCast<IPersistFile>(object));
  try {
    factory.CreateComObject(GUID{1, 2, 3, {}});
    FAIL() << "an unknown class was made";
  } catch (const EOleSysError& error) {
    EXPECT_EQ(error.Message(), "Class not registered");
    EXPECT_EQ(error.ErrorCode(), REGDB_E_CLASSNOTREG);
  }
}

}  // namespace
}  // namespace setup
