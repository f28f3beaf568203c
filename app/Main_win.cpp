// Program entry on Windows: no DLL from the program's own folder, the component-object
// services of the window's thread, the translation platform, then the wizard window.
#include <objbase.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "BuildSettings.h"
#include "EngineDigest.h"
#include "app/StartupShared.h"
#include "install/InstallSteps.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Translate.h"
#include "platform/gettext/Gettext.h"
#include "platform/http/IdHTTP.h"
#include "platform/log/SetupLog.h"
#include "platform/shelllink/ShellLinkObject.h"
#include "platform/win32/Win32WizardView.h"
#include "platform/zip/ZipMaster.h"
#include "shelllink/ShellLink.h"
#include "wizard/FormDesign.h"
#include "wizard/LanguageChoice.h"
#include "wizard/WindowsEnvironment.h"
#include "wizard/ufrmMain.h"

namespace {

// The folder Setup.exe runs from: its catalogues lie below it.
std::filesystem::path ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return std::filesystem::path(path).parent_path();
}

// The shell's link object and the folder chooser live in a single-threaded apartment on
// the window's thread; it is left at the end when it was entered.
class Apartment {
 public:
  Apartment()
      : entered_(
            SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {
  }
  ~Apartment() {
    if (entered_) CoUninitialize();
  }
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;

 private:
  bool entered_;
};

// Windows is its own environment: there is no prefix to make.
class NativeWindows final : public setup::WindowsEnvironment {
 public:
  bool WineInstalled() const override { return true; }
  bool PrefixExists() const override { return true; }
  bool MakePrefix() override { return true; }
};

// The window's language: every designed text passes through the translation function,
// the design text being the key, so translating again after a change of language gives
// the texts of the new one. Field contents that the logic set are left alone.
class WindowLanguage final : public setup::LanguagePlatform {
 public:
  WindowLanguage(setup::Gettext& catalogues, setup::Win32WizardView& view,
                 const setup::FormResource& design, std::filesystem::path programFolder)
      : catalogues_(catalogues), view_(view), design_(design), folder_(std::move(programFolder)) {}

  void UseLanguage(const std::string& code) override {
    catalogues_.UseLanguage(code);
    view_.LanguageChanged();
    if (created_) setup::LogEvent(setup::LanguageLogText(folder_, code));
  }
  void TranslateWindow() override { Translate(); }
  void RetranslateWindow() override { Translate(); }
  void Created() { created_ = true; }

 private:
  void Translate() {
    for (const auto& control : design_.components) {
      switch (control.kind) {
        case setup::ControlKind::Form:
        case setup::ControlKind::Button:
        case setup::ControlKind::Label:
        case setup::ControlKind::RadioButton:
        case setup::ControlKind::CheckBox:
          if (!control.text.empty()) view_.SetText(control.id, setup::_(control.text));
          break;
        default:
          break;
      }
    }
    view_.LanguageChanged();
  }

  setup::Gettext& catalogues_;
  setup::Win32WizardView& view_;
  const setup::FormResource& design_;
  std::filesystem::path folder_;
  bool created_ = false;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
  // Before anything can load a library: a downloaded Setup.exe shares its folder with
  // whatever else was downloaded, and a DLL there must never be taken for a system one.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  const Apartment apartment;

  const std::filesystem::path folder = ProgramFolder();
  setup::Gettext translation(folder);
  translation.Install();
  setup::FileSystem files(setup::FileSystem::DefaultPrefix());
  const std::string password = setup::build::kArchivePassword;
  const setup::ServerSettings server{setup::build::kDownloadBaseUrl, setup::build::kEngineDigest};
  const auto log = setup::OpenSetupLog(files, password);
  const setup::ScopedSetupLog logging(*log);
  {
    const setup::FormResource& design = setup::MainFormDesign();
    setup::TIdHTTP http;
    setup::TZipMaster zip(files);
    const setup::ShellLinkObjectFactory linkFactory(files);
    setup::TShellLink shellLink(linkFactory);
    setup::Win32WizardView view(design, files);
    WindowLanguage language(translation, view, design, folder);
    setup::InstallSteps steps(files, {http, zip, shellLink}, server);
    NativeWindows windows;
    setup::TfrmMain form(view, language, steps, windows);

    // The components as the window's design sets them up.
    zip.SetExtrOptions(
        {setup::TZipMaster::ExtrOpt::ExtrDirNames, setup::TZipMaster::ExtrOpt::ExtrOverWrite});
    zip.SetUnattended(true);
    zip.SetPassword(password);
    zip.SetEngineDigest(server.engineDigest);
    zip.SetPasswordReqCount(1);
    zip.SetLanguage("NL");
    zip.SetVerbose(true);
    zip.SetTrace(false);
    zip.OnTotalProgress = [&form](setup::TZipMaster&, std::int64_t total, std::int32_t perCent) {
      form.ZipMasterTotalProgress(total, perCent);
    };
    zip.OnProcessMessages = [&view] { view.ProcessMessages(); };
    http.OnWorkBegin = [&form](setup::TIdHTTP&, setup::TWorkMode mode, std::int64_t max) {
      form.IdHTTPWorkBegin(static_cast<int>(mode), max);
    };
    http.OnWork = [&form](setup::TIdHTTP&, setup::TWorkMode mode, std::int64_t count) {
      form.IdHTTPWork(static_cast<int>(mode), count);
    };
    http.OnWorkEnd = [&form](setup::TIdHTTP&, setup::TWorkMode mode) {
      form.IdHTTPWorkEnd(static_cast<int>(mode));
    };
    // A download keeps the window drawn and answering the desktop, but no click or key
    // acts before it has returned.
    http.OnWaiting = [&view](setup::TIdHTTP&) { view.ProcessWindowMessages(); };
    http.OnExchange = [](setup::TIdHTTP& sender, const setup::TIdHTTPExchange& exchange) {
      setup::LogEvent(setup::ExchangeLogLine(sender, exchange));
    };
    view.OnPageShown([&design](int index) { setup::LogEvent(setup::PageLogLine(design, index)); });
    view.OnClosed([] { setup::LogEvent("The window is closed."); });
    auto bind = [&view, &form](setup::ControlId control, void (setup::TfrmMain::*handler)()) {
      view.OnClick(control,
                   [&form, handler] { form.Dispatch([&form, handler] { (form.*handler)(); }); });
    };
    bind(setup::control::kNext, &setup::TfrmMain::btNEXTClick);
    bind(setup::control::kCancel, &setup::TfrmMain::btCANCELClick);
    bind(setup::control::kFinish, &setup::TfrmMain::btFINISHClick);
    bind(setup::control::kDataOnThisPc, &setup::TfrmMain::rbSERVERClick);
    bind(setup::control::kNoData, &setup::TfrmMain::rbSERVERClick);
    view.OnFolderChosen([&form](const std::optional<std::string>& chosen) {
      form.Dispatch([&form, &chosen] { form.GegevensLocatieFolderChosen(chosen); });
    });
    form.FormCreate();
    setup::LogEvent(
        setup::StartLogLine(files, server.downloadBaseUrl, server.engineDigest,
                            setup::LanguageLogText(folder, translation.CurrentLanguage())));
    language.Created();
    view.Show(show);
    view.Run();
  }
  setup::LogEvent("Setup ends.");
  return 0;
}
