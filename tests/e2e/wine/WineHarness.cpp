#include "e2e/wine/WineHarness.h"

#include "support/FixtureChecks.h"

#include <cstdlib>

namespace fs = std::filesystem;

namespace setup::test {

WineHarness::WineHarness() {
  if (!WinePrefix::Available()) return;
  // The harness's hand-made prefix gives way to a real one in the same place.
  const fs::path prefix = Drive('c').parent_path();
  fs::remove_all(prefix);
  wine_ = std::make_unique<WinePrefix>(prefix.parent_path());

  setenv("SETUP_ARCHIVE_PASSWORD", kTestPassword, 1);
  const int made = RunCommand({SETUP_SOURCE_DIR "/demo/make-catalogue.sh",
                               SETUP_BINARY_DIR "/engine/DelZip179.dll", Catalogue().string(),
                               SETUP_BINARY_DIR "/demo/content"});
  unsetenv("SETUP_ARCHIVE_PASSWORD");
  RequireSetUp(made == 0, "make-catalogue.sh");

  // Setup runs as the user would start it: from drive C (Wine's Z: drive holds every
  // other folder, the build's too), with the harness's home, which is the prefix's.
  RequireSetUp(wine_->Home() == Home(), "the prefix's home");
  oldWorkingDir_ = fs::current_path();
  fs::current_path(Drive('c'));
}

WineHarness::~WineHarness() {
  if (!wine_) return;
  fs::current_path(oldWorkingDir_);
  wine_.reset();
}

void WineHarness::SetUp() {
  SETUP_REQUIRE_PEER(wine_, "Wine");
}

std::map<std::string, std::string> WineHarness::ReadBack(char drive, const std::string& linkFile) {
  std::vector<std::string> argv = {SETUP_BINARY_DIR "/tests/wine/setupread.exe",
                                   std::string(1, drive) + ":\\KORVANEMAIN\\SETUP.INI"};
  if (!linkFile.empty()) argv.push_back(linkFile);
  const auto result = wine_->Wine(argv);
  EXPECT_EQ(result.status, 0) << result.output;
  return NameValueLines(result.output);
}

}  // namespace setup::test
