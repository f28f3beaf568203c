// The installation steps behind the wizard's Next button: the program on the proxy
// page, the data and the desktop shortcut on the data page.
#pragma once

#include <string>

#include "platform/base/FileSystem.h"
#include "platform/http/IdHTTP.h"
#include "platform/zip/ZipMaster.h"
#include "shelllink/ShellLink.h"
#include "wizard/FormDesign.h"
#include "wizard/Steps.h"

namespace setup {

// What the build fixes about the download server.
struct ServerSettings {
  std::string downloadBaseUrl;  // ends in "/"
  std::string engineDigest;     // SHA-256 of the engine file, hexadecimal
};

// The window's components the steps work with; they outlive the steps.
struct StepComponents {
  TIdHTTP& http;
  TZipMaster& zip;
  TShellLink& shellLink;
};

class InstallSteps final : public IInstallSteps {
 public:
  InstallSteps(const FileSystem& files, StepComponents components, ServerSettings server);

  void InstallProgram(StepContext& context) override;
  bool InstallData(StepContext& context) override;

 private:
  // The user's proxy, when the proxy page says to use one.
  void ApplyProxy(const IWizardView& view);
  // The shortcut, then on Linux the launcher and the menu entry, made whatever became of
  // the shortcut.
  void MakeDesktopShortcut(IWizardView& view);
  void WriteDesktopShortcut(const std::string& installFolder);

  const FileSystem& files_;
  StepComponents components_;
  ServerSettings server_;
};

// The install folder on a drive: "C:\KORVANEMAIN\" for drive C.
std::string InstallFolder(char drive);

}  // namespace setup
