// The real window against a server whose archives carry a module under the engine's
// name: the module never runs, the engine stays the verified one, and the wizard ends on
// the Abort page with the error box.
#include "InstallHarness.h"
#include "MarkerModule.h"

namespace fs = std::filesystem;

namespace setup::test {
namespace {

class EngineGuard : public InstallHarness {
 protected:
  EngineGuard() {
    BuildMarkerModule(modules_.Path() / "DelZip179.dll", Marker());
    module_ = ReadFile(modules_.Path() / "DelZip179.dll");
  }
  fs::path Marker() const { return modules_.Path() / "loaded.txt"; }
  fs::path InstallFolder() const { return Drive('c') / "KORVANEMAIN"; }

  void ExpectAbortedWithTheEngineKept(const std::string& message) {
    EXPECT_EQ(Page(), 8);
    EXPECT_EQ(View().Front(), FrontButton::Finish);
    EXPECT_FALSE(View().CancelVisible());
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Setup|" + message});
    EXPECT_EQ(ReadFile(InstallFolder() / "DelZip179.dll"), ReadFile(Catalogue() / "DelZip179.dll"));
    EXPECT_FALSE(fs::exists(Marker()));
  }

  TempDir modules_;
  std::string module_;
};

TEST_F(EngineGuard, TheProgramArchiveCannotReplaceTheEngineInAnotherCase) {
  OfferArchive("main.zip", {{"KORVANEMAIN.EXE", "program"}, {"delzip179.DLL", module_}});
  Open();
  WalkToProxyPage();
  Next();
  ExpectAbortedWithTheEngineKept(
      "Uitpakfout 3: delzip179.DLL geweigerd: het zou de uitpakmodule vervangen");
  EXPECT_FALSE(fs::exists(InstallFolder() / "delzip179.DLL"));
  EXPECT_TRUE(fs::exists(InstallFolder() / "main.zip"));
  EXPECT_FALSE(fs::exists(InstallFolder() / "upgrade.zip"));
}

TEST_F(EngineGuard, TheUpgradeCannotReplaceTheEngineUnderItsOwnName) {
  OfferArchive("upgrade.zip", {{"KORVANEMAIN.EXE", "upgraded"}, {"DelZip179.dll", module_}});
  Open();
  WalkToProxyPage();
  Next();
  ExpectAbortedWithTheEngineKept(
      "Uitpakfout 3: DelZip179.dll geweigerd: het zou de uitpakmodule vervangen");
  EXPECT_EQ(ReadFile(InstallFolder() / "KORVANEMAIN.EXE"), "upgraded");
  EXPECT_TRUE(fs::exists(InstallFolder() / "upgrade.zip"));
}

}  // namespace
}  // namespace setup::test
