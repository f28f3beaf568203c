// The installation harness on a real Wine prefix: the real window installs into a copy
// of a prefix that wineboot made (drive C and the desktop folder as Wine laid them out,
// the desktop recorded in Wine's own user.reg), the server offers the demo's Windows
// programs, and Windows' own APIs under Wine read back what Setup wrote.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "e2e/install/InstallHarness.h"
#include "support/WinePrefix.h"

namespace setup::test {

class WineHarness : public InstallHarness {
 protected:
  WineHarness();
  ~WineHarness() override;
  void SetUp() override;

  WinePrefix& Wine() { return *wine_; }
  // Where Setup puts the shortcut: the prefix's desktop folder, which leads to the home's.
  std::filesystem::path LinkFile() const { return wine_->DesktopFolder() / "KORVANE.lnk"; }
  // What the test program reads through Windows' APIs from <drive>:\KORVANEMAIN\SETUP.INI
  // and, when given, the shortcut at the Windows path linkFile.
  std::map<std::string, std::string> ReadBack(char drive = 'C', const std::string& linkFile = "");
  // The shortcut's Windows path on the prefix's desktop.
  std::string WindowsLinkFile() const { return wine_->WindowsDesktop() + "\\KORVANE.lnk"; }

 private:
  std::unique_ptr<WinePrefix> wine_;
  std::filesystem::path oldWorkingDir_;
};

}  // namespace setup::test
