#include "app/SetupWindow.h"

#include "BuildSettings.h"
#include "EngineDigest.h"
#include "app/RunLog.h"
#include "platform/base/Exception.h"
#include "platform/log/SetupLog.h"
#include "wizard/FormDesign.h"

namespace setup {

BuildConfiguration CompiledConfiguration() {
  return {{build::kDownloadBaseUrl, build::kEngineDigest}, build::kArchivePassword};
}

std::unique_ptr<SetupLog> OpenSetupLog(const FileSystem& files, const BuildConfiguration& build) {
  return OpenSetupLog(files, build.archivePassword);
}

SetupWindow::SetupWindow(FileSystem& files, TranslationPlatform& translation,
                         const BuildConfiguration& build)
    : zip_(files),
      linkFactory_(files),
      shellLink_(linkFactory_),
      view_(MakeWizardView(MainFormDesign(), files)),
      language_(translation, MainFormDesign(), *view_, {http_, zip_, shellLink_}),
      steps_(files, {http_, zip_, shellLink_}, build.server),
      windows_(MakeWindowsEnvironment(files, *view_)),
      form_(*view_, language_, steps_, *windows_) {
  SetUpComponents(build);
  BindEvents();
  form_.FormCreate();
  LogEvent(StartLogLine(files, build.server.downloadBaseUrl, build.server.engineDigest,
                        language_.LogText(translation.Catalogues().CurrentLanguage())));
  language_.Created();
}

SetupWindow::~SetupWindow() {
  LogEvent("Setup ends.");
}

// The components as the window's design sets them up.
void SetupWindow::SetUpComponents(const BuildConfiguration& build) {
  zip_.SetExtrOptions({TZipMaster::ExtrOpt::ExtrDirNames, TZipMaster::ExtrOpt::ExtrOverWrite});
  zip_.SetUnattended(true);
  zip_.SetPassword(build.archivePassword);
  zip_.SetEngineDigest(build.server.engineDigest);
  zip_.SetPasswordReqCount(1);
  zip_.SetLanguage("NL");
  zip_.SetVerbose(true);
  zip_.SetTrace(false);
}

void SetupWindow::EndIfClosed() const {
  if (view_->WasClosed()) throw EAbort("The window was closed");
}

void SetupWindow::BindEvents() {
  zip_.OnTotalProgress = [this](TZipMaster&, std::int64_t total, std::int32_t perCent) {
    form_.ZipMasterTotalProgress(total, perCent);
  };
  // An extraction lets the window's events through between its reports; once the window
  // is closed it stops at the next of them, with no entry half-written, and nothing
  // further is fetched.
  zip_.OnProcessMessages = [this] {
    view_->ProcessMessages();
    EndIfClosed();
  };
  http_.OnWorkBegin = [this](TIdHTTP&, TWorkMode mode, std::int64_t max) {
    form_.IdHTTPWorkBegin(static_cast<int>(mode), max);
  };
  http_.OnWork = [this](TIdHTTP&, TWorkMode mode, std::int64_t count) {
    form_.IdHTTPWork(static_cast<int>(mode), count);
  };
  http_.OnWorkEnd = [this](TIdHTTP&, TWorkMode mode) {
    form_.IdHTTPWorkEnd(static_cast<int>(mode));
  };
  // A download keeps the window drawn and answering, Cancel and the close box included:
  // a closed window ends the download at once.
  http_.OnWaiting = [this](TIdHTTP&) {
    form_.IdHTTPWaiting();
    EndIfClosed();
  };
  // A window closed during an exchange asks for nothing more: the file it brought is
  // dropped, and no further request follows.
  http_.OnExchange = [this](TIdHTTP& sender, const TIdHTTPExchange& exchange) {
    LogEvent(ExchangeLogLine(sender, exchange));
    EndIfClosed();
  };
  view_->OnPageShown([](int index) { LogEvent(PageLogLine(MainFormDesign(), index)); });
  view_->OnClosed([] { LogEvent("The window is closed."); });

  auto bind = [this](ControlId control, void (TfrmMain::*handler)()) {
    view_->OnClick(control,
                   [this, handler] { form_.Dispatch([this, handler] { (form_.*handler)(); }); });
  };
  bind(control::kNext, &TfrmMain::btNEXTClick);
  bind(control::kCancel, &TfrmMain::btCANCELClick);
  bind(control::kFinish, &TfrmMain::btFINISHClick);
  bind(control::kDataOnThisPc, &TfrmMain::rbSERVERClick);
  bind(control::kNoData, &TfrmMain::rbSERVERClick);
  view_->OnFolderChosen([this](const std::optional<std::string>& folder) {
    form_.Dispatch([this, &folder] { form_.GegevensLocatieFolderChosen(folder); });
  });
}

}  // namespace setup
