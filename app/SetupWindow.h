// The one wizard window: the view, the components it owns, the logic and the steps,
// wired together once for every platform. Each platform gives its view and its Windows
// environment (SetupWindow_posix.cpp, SetupWindow_win.cpp).
#pragma once

#include <memory>
#include <string>

#include "app/WindowLanguage.h"
#include "install/InstallSteps.h"
#include "platform/base/FileSystem.h"
#include "platform/http/IdHTTP.h"
#include "platform/log/SetupLog.h"
#include "platform/shelllink/ShellLinkObject.h"
#include "platform/view/WizardView.h"
#include "platform/zip/ZipMaster.h"
#include "shelllink/ShellLink.h"
#include "wizard/IWindowsEnvironment.h"
#include "wizard/ufrmMain.h"

namespace setup {

// What the build fixes.
struct BuildConfiguration {
  ServerSettings server;
  std::string archivePassword;
};

// The configuration compiled into this program.
BuildConfiguration CompiledConfiguration();

// The setup log of this run in the prefix's temporary folder, with the archive password
// masked; a closed log when no folder can take it.
std::unique_ptr<SetupLog> OpenSetupLog(const FileSystem& files, const BuildConfiguration& build);

// Each platform's view of the design, and the Windows environment it installs into.
std::unique_ptr<IWizardView> MakeWizardView(const FormResource& design, FileSystem& files);
std::unique_ptr<IWindowsEnvironment> MakeWindowsEnvironment(FileSystem& files, IWizardView& view);

class SetupWindow final {
 public:
  // files: the prefix's drives, read again once Wine has made the prefix. The window is
  // created (its creation handler has run) but not shown.
  SetupWindow(FileSystem& files, TranslationPlatform& translation, const BuildConfiguration& build);
  ~SetupWindow();
  SetupWindow(const SetupWindow&) = delete;
  SetupWindow& operator=(const SetupWindow&) = delete;

  IWizardView& View() { return *view_; }
  TfrmMain& Form() { return form_; }
  TIdHTTP& Http() { return http_; }
  TZipMaster& Zip() { return zip_; }
  TShellLink& ShellLink() { return shellLink_; }

 private:
  void SetUpComponents(const BuildConfiguration& build);
  void BindEvents();
  // A closed window ends the work under way: raises EAbort, which the handler frame
  // takes as the user's stop.
  void EndIfClosed() const;

  TIdHTTP http_;
  TZipMaster zip_;
  ShellLinkObjectFactory linkFactory_;
  TShellLink shellLink_;
  std::unique_ptr<IWizardView> view_;
  WindowLanguage language_;
  InstallSteps steps_;
  std::unique_ptr<IWindowsEnvironment> windows_;
  TfrmMain form_;
};

}  // namespace setup
