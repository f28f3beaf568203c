// The wizard window's logic: its creation handler, the three buttons with the frame in
// which the installation steps run, and the progress handlers of the transfers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/view/WizardView.h"
#include "wizard/IWindowLanguage.h"
#include "wizard/IWindowsEnvironment.h"
#include "wizard/LanguageChoice.h"
#include "wizard/Steps.h"

namespace setup {

class TfrmMain final : private StepContext {
 public:
  TfrmMain(IWizardView& view, IWindowLanguage& languages, IInstallSteps& steps,
           IWindowsEnvironment& windows);

  // Runs once, when the window has been built and before it is shown.
  void FormCreate();

  void btNEXTClick();
  void btCANCELClick();
  void btFINISHClick();
  void rbSERVERClick() {}
  // The folder chooser of the data location returned: the Windows path of the chosen
  // folder, none when the folder lies on no drive of the installation.
  void GegevensLocatieFolderChosen(const std::optional<std::string>& windowsFolder);

  // Work events of the HTTP client (read direction only).
  void IdHTTPWorkBegin(int workMode, std::int64_t workCountMax);
  void IdHTTPWork(int workMode, std::int64_t workCount);
  void IdHTTPWorkEnd(int workMode);
  // The HTTP client waits for the server: the window handles its messages, clicks
  // included, as during an extraction. Raises EAbort once the user confirmed Cancel.
  void IdHTTPWaiting();
  // Total progress of the zip component.
  void ZipMasterTotalProgress(std::int64_t totalSize, int perCent);

  // Runs an event handler as the event loop does: an error that escapes the handler is
  // shown in the default error report and the program carries on.
  void Dispatch(const std::function<void()>& handler);

 private:
  // The frame around a step: busy state on, progress page shown, events let through
  // once, the step, busy state off on every way out. Returns what the step returned.
  bool RunStep(const std::function<bool()>& step);
  void LeaveBusyState();
  // Before any drive is listed: wine must be there, and the prefix made, with the user's
  // consent. False, after a box that says what to do, when it is not.
  bool PrepareWindowsEnvironment();
  void LeaveEnvironmentPreparation();
  // The last page, Finish in front and Cancel hidden, in the abort path's order: where
  // every failure of a step ends.
  void ShowFailurePage();
  void AbortPath(std::string_view message);
  // The Abort page after Cancel: Finish in front, Cancel gone.
  void ShowAbortPage();

  // StepContext
  IWizardView& View() override { return view_; }
  void Guarded(const std::function<void()>& body) override;
  void ShowError(std::string_view message) override;

  IWizardView& view_;
  IWindowLanguage& languages_;
  IInstallSteps& steps_;
  IWindowsEnvironment& windows_;
  bool downloading_ = false;        // inside IdHTTPWaiting
  bool downloadCancelled_ = false;  // Cancel confirmed during a download
};

}  // namespace setup
