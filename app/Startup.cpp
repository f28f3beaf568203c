/*
 * Sets up translation, the setup log and the wizard window for a build where the window holds its
 * Qt view directly. TranslationPlatform joins the gettext catalogues to the component translator
 * and to Qt's own texts. SetupWindow's constructor configures the zip component, wires the
 * download and zip callbacks into the form's handlers, logs page changes and closing, and binds
 * the buttons, and only then runs the form's creation handler. UseLanguage switches the catalogues
 * and tells every top-level window, and it logs only once construction has finished.
 */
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

// The line holds the URL, then the proxy and its port when one is set, then the status line or "no
// answer", the size, the time and connection reuse, and any error last.
std::string ExchangeLogLine(const TIdHTTP& http, const TIdHTTPExchange& exchange) {
  std::string line = "GET " + LogUrl(exchange.Url);
  if (!http.ProxyParams.ProxyServer.empty())
    line += " via proxy " + LogProxy(http.ProxyParams.ProxyServer) + ":" +
            std::to_string(http.ProxyParams.ProxyPort);
  line += exchange.StatusLine.empty() ? ": no answer" : ": " + exchange.StatusLine;
  line += ", " + std::to_string(exchange.BodyBytes) + " bytes in " +
          std::to_string(exchange.Milliseconds) + " ms, " +
          (exchange.ReusedConnection ? "connection reused" : "new connection");
  if (!exchange.Error.empty()) line += ", failed: " + exchange.Error;
  return line;
}

// Same layout as the run log's start line, with the base URL and the digest taken from the build
// configuration.
std::string StartLogLine(const FileSystem& files, const BuildConfiguration& build,
                         const std::string& language) {
  std::string line = std::string("Setup ") + build::kProgramVersion + " started: " + language +
                     ", prefix " + files.Prefix().string() + ", drives";
  if (files.FixedDrives().empty()) line += " none";
  for (const auto& drive : files.FixedDrives())
    line += std::string(" ") + drive.letter + ": (" + drive.root.string() + ")";
  line += ", download base URL " + LogUrl(build.server.downloadBaseUrl) + ", engine digest " +
          build.server.engineDigest;
  return line;
}

// Records the window's closing, whichever way it was closed.
class CloseLogger final : public QObject {
 public:
  using QObject::QObject;
  // Returning the base filter's answer lets the close event go on to the window, so the filter
  // only logs.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close) LogEvent("The window is closed.");
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

TranslationPlatform::TranslationPlatform(const std::filesystem::path& programFolder)
    : programFolder_(programFolder), gettext_(programFolder), translator_(gettext_) {
  // Catalogue warnings are logged first and then shown in a warning box with no parent.
  gettext_.SetWarningHook([](const std::string& text) {
    LogEvent("Warning box: " + text);
    QMessageBox::warning(nullptr, QStringLiteral("Setup"), QString::fromStdString(text));
  });
  gettext_.Install();
  // Qt's own texts go through the same catalogues. The destructor removes this translator before
  // qtTexts_ is destroyed, so Qt is never left holding it.
  qtTexts_ = std::make_unique<GettextTranslator>(gettext_);
  QCoreApplication::installTranslator(qtTexts_.get());
}

TranslationPlatform::~TranslationPlatform() {
  QCoreApplication::removeTranslator(qtTexts_.get());
}

// The error_code overload makes a missing or unreadable folder answer false instead of throwing.
// Only locale/<code>/LC_MESSAGES/default.mo counts.
bool TranslationPlatform::HasCatalogue(const std::string& code) const {
  std::error_code ignored;
  return std::filesystem::is_regular_file(
      programFolder_ / "locale" / code / "LC_MESSAGES" / "default.mo", ignored);
}

// The translator leaves these class and property pairs alone, and every TFont too. Fonts, page
// lists, HTTP requests and the zip component's language therefore keep their designed values.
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

std::unique_ptr<SetupLog> OpenSetupLog(const FileSystem& files, const BuildConfiguration& build) {
  const auto folder = SetupLogFolder(files);
  auto log = std::make_unique<SetupLog>(folder ? *folder : std::filesystem::path());
  log->AddSecret(build.archivePassword);
  // Its letters without the final blank tell as much.
  const std::size_t last = build.archivePassword.find_last_not_of(' ');
  if (last != std::string::npos && last + 1 < build.archivePassword.size())
    log->AddSecret(build.archivePassword.substr(0, last + 1));
  return log;
}

// The initialiser list hands view_, the components and steps_ to translatable_, windows_ and
// form_. form_ is also given this window itself.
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
    // Throwing EAbort from inside the wait unwinds the download as soon as the window is found
    // closed.
    if (view_.WasClosed()) throw EAbort("The window was closed");
  };
  http_.OnExchange = [](TIdHTTP& sender, const TIdHTTPExchange& exchange) {
    LogEvent(ExchangeLogLine(sender, exchange));
  };
  view_.setWindowIcon(SetupIcon());
  // The filter is parented to the view, so Qt deletes it along with the view.
  view_.installEventFilter(new CloseLogger(&view_));
  const ComponentDesign* container = MainFormDesign().WithRole(ControlRole::PageContainer);
  // If the page container is not a QStackedWidget, the cast gives null and page changes go
  // unlogged.
  if (auto* notebook = qobject_cast<QStackedWidget*>(view_.Control(container->id))) {
    QObject::connect(notebook, &QStackedWidget::currentChanged, notebook, [container](int index) {
      const auto pages = MainFormDesign().PagesOf(container->name);
      const bool known = index >= 0 && static_cast<std::size_t>(index) < pages.size();
      // An index beyond the designed pages still logs, with an empty name after "Page 9 ".
      LogEvent("Page " + std::to_string(index) + " " +
               (known ? std::string(pages[static_cast<std::size_t>(index)]->text) : ""));
    });
  }

  // Each click is routed through form_.Dispatch, which runs the member handler. Both radio buttons
  // share rbSERVERClick.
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
    // folder is captured by reference, so the inner call is only valid while the chooser's
    // callback is still running.
    form_.Dispatch([this, &folder] { form_.GegevensLocatieFolderChosen(folder); });
  });
  // The creation handler runs after every event is bound, so anything it triggers already reaches
  // the form.
  form_.FormCreate();
  LogEvent(
      StartLogLine(files, build, LanguageLogText(translation_.Catalogues().CurrentLanguage())));
  // Set only now: a language chosen while the creation handler ran is named in the start line
  // rather than logged on its own.
  created_ = true;
}

SetupWindow::~SetupWindow() {
  // The window's settings object is withdrawn from the translator of the platform passed in,
  // before the members it points at are destroyed.
  translation_.Translator().ForgetComponent(translatable_);
  LogEvent("Setup ends.");
}

void SetupWindow::UseLanguage(const std::string& code) {
  translation_.Catalogues().UseLanguage(code);
  // Texts the design does not hold (the accessible names of the platform's own parts)
  // follow the language as Qt's texts do.
  QEvent change(QEvent::LanguageChange);
  // Widgets the design does not hold, such as the platform's accessible names, retranslate on this
  // event just as they do on a Qt language change.
  for (QWidget* window : QApplication::topLevelWidgets())
    QCoreApplication::sendEvent(window, &change);
  if (created_) LogEvent(LanguageLogText(code));
}

std::string SetupWindow::LanguageLogText(const std::string& code) const {
  // Only a catalogue file below the program folder counts here; every other language is logged as
  // design texts.
  return "language " + code +
         (translation_.HasCatalogue(code) ? " (catalogue found)" : " (no catalogue: design texts)");
}
void SetupWindow::TranslateWindow() {
  translation_.Translator().TranslateComponent(translatable_);
}
void SetupWindow::RetranslateWindow() {
  translation_.Translator().RetranslateComponent(translatable_);
}

}  // namespace setup
