// The fixture of the hostile archive tests: a module that marks a file when loaded stands
// ready to be run at every turn, and after each case the verified engine must still be the
// one that loads.
#pragma once

#include <filesystem>
#include <string>

#include "EngineDigest.h"
#include "MarkerModule.h"
#include "ZipFixture.h"
#include "platform/base/Exception.h"
#include "transfer/Unzip.h"

namespace setup::test {

class HostileArchiveTest : public ZipFixture {
 protected:
  static void SetUpTestSuite() {
    modules_ = new TempDir;
    BuildMarkerModule(modules_->Path() / "marker" / "DelZip179.dll", Marker());
  }
  static void TearDownTestSuite() {
    delete modules_;
    modules_ = nullptr;
  }
  static std::filesystem::path Marker() { return modules_->Path() / "loaded.txt"; }
  static std::filesystem::path MarkerModule() {
    return modules_->Path() / "marker" / "DelZip179.dll";
  }

  std::string Run(const std::string& archive) {
    try {
      Unzip(zip_, files_, "C:\\KORVANEMAIN\\" + archive);
      return "";
    } catch (const Exception& error) {
      return error.Message();
    }
  }

  // The engine is still the verified one, and a further extraction loads it again.
  void ExpectTheVerifiedEngineOnly() {
    EXPECT_EQ(ReadFile(Native("DelZip179.dll")), ReadFile(SETUP_ENGINE_FILE));
    MakeZip("after.zip", {{"after.txt", "after"}});
    EXPECT_EQ(Run("after.zip"), "");
    EXPECT_EQ(ReadFile(Native("after.txt")), "after");
    EXPECT_FALSE(std::filesystem::exists(Marker()));
  }

  static TempDir* modules_;
};

}  // namespace setup::test
