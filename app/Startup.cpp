#include "app/Startup.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "BuildSettings.h"
#include "EngineDigest.h"
#include "platform/qtgettext/GettextTranslator.h"
#include "wizard/FormDesign.h"

namespace setup {

TranslationPlatform::TranslationPlatform(const std::filesystem::path& programFolder)
    : gettext_(programFolder), translator_(gettext_) {
  gettext_.SetWarningHook([](const std::string& text) {
    QMessageBox::warning(nullptr, QStringLiteral("Setup"), QString::fromStdString(text));
  });
  gettext_.Install();
  qtTexts_ = std::make_unique<GettextTranslator>(gettext_);
  QCoreApplication::installTranslator(qtTexts_.get());
}

TranslationPlatform::~TranslationPlatform() {
  QCoreApplication::removeTranslator(qtTexts_.get());
}

void SetTranslationIgnoreRules(ComponentTranslator& translator) {
  translator.TP_GlobalIgnoreClassProperty("TAction", "Category");
  translator.TP_GlobalIgnoreClassProperty("TControl", "HelpKeyword");
  translator.TP_GlobalIgnoreClassProperty("TNotebook", "Pages");
  translator.TP_GlobalIgnoreClassProperty("TControl", "ImeName");
  translator.TP_GlobalIgnoreClass("TFont");
  translator.TP_GlobalIgnoreClassProperty("TIdHTTP", "Request");
  translator.TP_GlobalIgnoreClassProperty("TZipMaster", "Language");
}

BuildConfiguration CompiledConfiguration() {
  return {{build::kDownloadBaseUrl, build::kEngineDigest}, build::kArchivePassword};
}

SetupWindow::SetupWindow(const FileSystem& files, TranslationPlatform& translation,
                         const BuildConfiguration& build)
    : translation_(translation),
      zip_(files),
      linkFactory_(files),
      shellLink_(linkFactory_),
      view_(MainFormDesign(), files),
      translatable_(MainFormDesign(), view_, http_, zip_, shellLink_),
      steps_(files, {http_, zip_, shellLink_}, build.server),
      form_(view_, *this, steps_) {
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
  // A download keeps the window drawn and answering the desktop, but no click or key
  // acts before it has returned.
  http_.OnWaiting = [this](TIdHTTP&) { view_.ProcessWindowMessages(); };

  auto bind = [this](const char* control, void (TfrmMain::*handler)()) {
    view_.OnClick(control,
                  [this, handler] { form_.Dispatch([this, handler] { (form_.*handler)(); }); });
  };
  bind("btNEXT", &TfrmMain::btNEXTClick);
  bind("btCANCEL", &TfrmMain::btCANCELClick);
  bind("btFINISH", &TfrmMain::btFINISHClick);
  bind("rbSERVER", &TfrmMain::rbSERVERClick);
  bind("rbWORKSTATION", &TfrmMain::rbSERVERClick);
  form_.FormCreate();
}

SetupWindow::~SetupWindow() = default;

void SetupWindow::UseLanguage(const std::string& code) {
  translation_.Catalogues().UseLanguage(code);
}
void SetupWindow::TranslateWindow() {
  translation_.Translator().TranslateComponent(translatable_);
}
void SetupWindow::RetranslateWindow() {
  translation_.Translator().RetranslateComponent(translatable_);
}

}  // namespace setup
