// The real window offscreen against a real static server on loopback that offers the
// engine this build makes and archives made by Info-ZIP zip, on a throwaway prefix
// with drives C and D and a desktop folder recorded in the user's registry.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/SetupWindow_posix.h"
#include "support/ChildProcess.h"
#include "support/Peers.h"
#include "support/QtTestSupport.h"
#include "support/TempDir.h"
#include "wizard/FormDesign.h"

namespace setup::test {

inline constexpr char kTestPassword[] = "sleutel ";

class InstallHarness : public ::testing::Test {
 private:
  bool application_ = (Application(), true);  // before any Qt object of the fixture

 protected:
  InstallHarness();
  ~InstallHarness() override;

  // The server's folder: what it offers below /catalogus/korvane/.
  std::filesystem::path Catalogue() const { return root_ / "www" / "catalogus" / "korvane"; }
  // Replaces an archive on the server by one made from files (name -> contents).
  void OfferArchive(const std::string& name, const std::map<std::string, std::string>& files);
  // Opens the window; configuration changes must come before.
  void Open();

  // Native paths of the prefix.
  std::filesystem::path Drive(char letter) const {
    return root_ / "prefix" / (std::string("drive_") + letter);
  }
  // The settings file the data step writes into the install folder on drive.
  std::filesystem::path SettingsFile(char drive = 'c') const {
    return Drive(drive) / "KORVANEMAIN" / "SETUP.INI";
  }
  std::filesystem::path Desktop() const { return Drive('c') / "users" / "tester" / "Desktop"; }
  std::filesystem::path UserHive() const { return root_ / "prefix" / "user.reg"; }
  // The scratch home folder that $HOME names while the test runs.
  std::filesystem::path Home() const { return root_ / "home"; }

  // Clicks where the control is designed to be, on whatever the user would hit there,
  // and expects that to be the control: one left behind another is caught, not clicked.
  void Click(ControlId control);
  void Next() { Click(control::kNext); }
  // Next up to the proxy page, with the given drive chosen on the way.
  void WalkToProxyPage(char drive = 'C', bool french = false);
  // From the proxy page through the program installation to the data page.
  void InstallProgram();
  void SetText(ControlId control, const std::string& text);

  QtWizardView& View() { return QtView(*window_); }
  SetupWindow& window() { return *window_; }
  int Page() { return View().PageIndex(); }
  // The texts of the boxes shown so far, as "title|text".
  std::vector<std::string> Boxes() const;

  BuildConfiguration config_;
  MessageBoxWatcher boxes_;

 private:
  TempDir tmp_;
  std::filesystem::path root_ = tmp_.Path();
  std::optional<std::string> savedHome_, savedConfigHome_, savedDataHome_;
  std::unique_ptr<StaticServer> server_;
  std::optional<FileSystem> files_;
  std::unique_ptr<TranslationPlatform> translation_;
  std::unique_ptr<SetupWindow> window_;
};

// The files below a folder, as "relative/path" -> contents (folders end in "/").
std::map<std::string, std::string> Tree(const std::filesystem::path& folder);

}  // namespace setup::test
