// A newcomer who never ran Wine: WINEPREFIX names a folder that does not exist. The real
// window asks before anything is made; Yes has the real wineboot make the prefix, the
// installation goes into it, and Windows' own APIs under Wine read back what Setup wrote.
// No leaves no folder behind.
#include <cstdlib>

#include "e2e/wine/WineHarness.h"

namespace fs = std::filesystem;

namespace setup::test {
namespace {

class PrefixMaking : public WineHarness {
 protected:
  void SetUp() override {
    WineHarness::SetUp();
    if (IsSkipped()) return;
    // The harness's prefix gives way to none at all: Wine is to make it again, here.
    Wine().StopServer();
    fs::current_path(Home());
    fs::remove_all(prefix_);
    setenv("WINEPREFIX", prefix_.c_str(), 1);
  }
  void TearDown() override { unsetenv("WINEPREFIX"); }

  fs::path prefix_ = Drive('c').parent_path();
};

TEST_F(PrefixMaking, YesMakesARealPrefixAndTheInstallationGoesIntoIt) {
  ASSERT_EQ(FileSystem::DefaultPrefix(), prefix_);
  boxes_.answers = {QMessageBox::Yes};
  Open();
  Next();
  Next();
  ASSERT_EQ(Page(), kLocatie) << ::testing::PrintToString(Boxes());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0],
            "WAARSCHUWING|Er is nog geen Windows-omgeving (Wine) op deze computer.\n"
            "Wilt u die nu laten aanmaken?");
  // What Wine itself makes: the registry and drive C:, which the list now offers.
  EXPECT_TRUE(fs::is_regular_file(prefix_ / "system.reg"));
  EXPECT_TRUE(fs::is_regular_file(prefix_ / "user.reg"));
  EXPECT_TRUE(fs::is_directory(prefix_ / "dosdevices" / "c:"));
  EXPECT_EQ(View().Drive(), 'C');

  Next();
  ASSERT_EQ(Page(), kProxySettings);
  InstallProgram();
  Next();
  EXPECT_EQ(Page(), kEinde) << ::testing::PrintToString(Boxes());
  EXPECT_EQ(Boxes().size(), 1u) << ::testing::PrintToString(Boxes());
  const auto read = ReadBack('C', WindowsLinkFile());
  EXPECT_EQ(read.at("TAAL"), "NLB");
  EXPECT_EQ(read.at("DATA_DIRECTORY"), "C:\\KORVANEMAIN\\DATA");
  EXPECT_EQ(read.at("LINK_LOAD"), "0x00000000");
  EXPECT_EQ(read.at("LINK_PATH"), "C:\\KORVANEMAIN\\KORVANEMAIN.EXE");
  EXPECT_EQ(read.at("DESKTOP"), Wine().WindowsDesktop());
}

TEST_F(PrefixMaking, NoLeavesNoFolder) {
  boxes_.answers = {QMessageBox::No, QMessageBox::Ok};
  Open();
  Next();
  Next();
  EXPECT_EQ(Page(), kStart);
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[1].rfind("Setup|Zonder Windows-omgeving", 0), 0u) << Boxes()[1];
  EXPECT_FALSE(fs::exists(prefix_));
}

}  // namespace
}  // namespace setup::test
