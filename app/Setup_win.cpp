// Program entry on Windows: no DLL from the program's own folder, the component-object
// services of the window's thread, the translation platform, then the wizard window.
#include <objbase.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "BuildSettings.h"
#include "app/StartupShared.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Translate.h"
#include "platform/gettext/Gettext.h"
#include "platform/log/SetupLog.h"
#include "platform/win32/Win32WizardView.h"
#include "wizard/FormDesign.h"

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
  const auto log = setup::OpenSetupLog(files, setup::build::kArchivePassword);
  const setup::ScopedSetupLog logging(*log);
  {
    const setup::FormResource& design = setup::MainFormDesign();
    setup::Win32WizardView view(design, files);
    view.OnPageShown([&design](int index) { setup::LogEvent(setup::PageLogLine(design, index)); });
    view.OnClosed([] { setup::LogEvent("The window is closed."); });
    // The creation handler's part that needs no installation room: page 0, drive C, the
    // language "nl" and the window in it. The installation steps join once the download
    // client and the zip component are built for Windows.
    view.SetDrive('C');
    translation.UseLanguage("nl");
    for (const auto& control : design.components) {
      if (control.text.empty() || control.kind == setup::ControlKind::Page ||
          control.kind == setup::ControlKind::NonVisual)
        continue;
      view.SetText(control.id, setup::_(control.text));
    }
    view.LanguageChanged();
    view.OnClick(setup::control::kFinish, [&view] { view.Close(); });
    setup::LogEvent(setup::StartLogLine(files, setup::build::kDownloadBaseUrl, "none",
                                        setup::LanguageLogText(folder, "nl")));
    view.Show(show);
    view.Run();
  }
  setup::LogEvent("Setup ends.");
  return 0;
}
