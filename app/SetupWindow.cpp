#include "app/Startup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QStackedWidget>

#include "BuildSettings.h"
#include "EngineDigest.h"
#include "platform/log/LogFolder.h"
#include "platform/qt/WindowIcon.h"
#include "platform/qtgettext/GettextTranslator.h"
#include "wizard/FormDesign.h"

namespace setup {

namespace {

// Records the window's closing, whichever way it was closed.
class CloseLogger final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close) LogEvent("The window is closed.");
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

TranslationPlatform::TranslationPlatform(const std::filesystem::path& programFolder)
    : programFolder_(programFolder), gettext_(programFolder), translator_(gettext_) {
  gettext_.SetWarningHook([](const std::string& text) {
    LogEvent("Warning box: " + text);
    QMessageBox::warning(nullptr, QStringLiteral("Setup"), QString::fromStdString(text));
  });
  gettext_.Install();
  qtTexts_ = std::make_unique<GettextTranslator>(gettext_);
  QCoreApplication::installTranslator(qtTexts_.get());
}

TranslationPlatform::~TranslationPlatform() {
  QCoreApplication::removeTranslator(qtTexts_.get());
}

bool TranslationPlatform::HasCatalogue(const std::string& code) const {
  return setup::HasCatalogue(programFolder_, code);
}

BuildConfiguration CompiledConfiguration() {
  return {{build::kDownloadBaseUrl, build::kEngineDigest}, build::kArchivePassword};
}

std::unique_ptr<SetupLog> OpenSetupLog(const FileSystem& files, const BuildConfiguration& build) {
  return OpenSetupLog(files, build.archivePassword);
}

SetupWindow::SetupWindow(FileSystem& files, TranslationPlatform& translation,
                         const BuildConfiguration& build)
    : translation_(translation),
      zip_(files),
      linkFactory_(files),
      shellLink_(linkFactory_),
      view_(MainFormDesign(), files),
      translatable_(MainFormDesign(), view_, http_, zip_, shellLink_),
      steps_(files, {http_, zip_, shellLink_}, build.server),
      windows_(files, view_),
      form_(view_, *this, steps_, windows_) {
  // The components as the window's design sets them up.
  zip_.SetExtrOptions({TZipMaster::ExtrOpt::ExtrDirNames, TZipMaster::ExtrOpt::ExtrOverWrite});
  zip_.SetUnattended(true);
  zip_.SetPassword(build.archivePassword);
  zip_.SetEngineDigest(build.server.engineDigest);
  zip_.SetPasswordReqCount(1);
  zip_.SetLanguage("NL");
  zip_.SetVerbose(true);
  zip_.SetTrace(false);
  zip_.OnTotalProgress = [this](TZipMaster&, std::int64_t total, std::int32_t perCent) {
    form_.ZipMasterTotalProgress(total, perCent);
  };
  zip_.OnProcessMessages = [this] { view_.ProcessMessages(); };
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
    if (view_.WasClosed()) throw EAbort("The window was closed");
  };
  http_.OnExchange = [](TIdHTTP& sender, const TIdHTTPExchange& exchange) {
    LogEvent(ExchangeLogLine(sender, exchange));
  };
  view_.setWindowIcon(SetupIcon());
  view_.installEventFilter(new CloseLogger(&view_));
  const ComponentDesign* container = MainFormDesign().WithRole(ControlRole::PageContainer);
  if (auto* notebook = qobject_cast<QStackedWidget*>(view_.Control(container->id))) {
    QObject::connect(notebook, &QStackedWidget::currentChanged, notebook,
                     [](int index) { LogEvent(PageLogLine(MainFormDesign(), index)); });
  }

  auto bind = [this](ControlId control, void (TfrmMain::*handler)()) {
    view_.OnClick(control,
                  [this, handler] { form_.Dispatch([this, handler] { (form_.*handler)(); }); });
  };
  bind(control::kNext, &TfrmMain::btNEXTClick);
  bind(control::kCancel, &TfrmMain::btCANCELClick);
  bind(control::kFinish, &TfrmMain::btFINISHClick);
  bind(control::kDataOnThisPc, &TfrmMain::rbSERVERClick);
  bind(control::kNoData, &TfrmMain::rbSERVERClick);
  view_.OnFolderChosen([this](const std::optional<std::string>& folder) {
    form_.Dispatch([this, &folder] { form_.GegevensLocatieFolderChosen(folder); });
  });
  form_.FormCreate();
  LogEvent(StartLogLine(files, build.server.downloadBaseUrl, build.server.engineDigest,
                        LanguageLogText(translation_.Catalogues().CurrentLanguage())));
  created_ = true;
}

SetupWindow::~SetupWindow() {
  translation_.Translator().ForgetComponent(translatable_);
  LogEvent("Setup ends.");
}

void SetupWindow::UseLanguage(const std::string& code) {
  translation_.Catalogues().UseLanguage(code);
  // Texts the design does not hold (the accessible names of the platform's own parts)
  // follow the language as Qt's texts do.
  QEvent change(QEvent::LanguageChange);
  for (QWidget* window : QApplication::topLevelWidgets())
    QCoreApplication::sendEvent(window, &change);
  if (created_) LogEvent(LanguageLogText(code));
}

std::string SetupWindow::LanguageLogText(const std::string& code) const {
  return setup::LanguageLogText(translation_.ProgramFolder(), code);
}
void SetupWindow::TranslateWindow() {
  translation_.Translator().TranslateComponent(translatable_);
}
void SetupWindow::RetranslateWindow() {
  translation_.Translator().RetranslateComponent(translatable_);
}

}  // namespace setup
