// Program entry on Windows: system DLLs from System32 only, the component-object
// services of the window's thread, the translation platform, then the wizard window
// until it closes.
#include <string>

#include "app/SetupWindow_win.h"
#include "platform/base/SystemLibrary_win.h"
#include "platform/log/SetupLog.h"
#include "platform/win32/ProgramStart_win.h"

int wmain() {
  // Before anything can load a library: a downloaded Setup.exe shares its folder with
  // whatever else was downloaded, and a DLL there must never be taken for a system one.
  setup::NarrowDllSearch();
  const setup::Apartment apartment;

  setup::TranslationPlatform translation(setup::ProgramFolder());
  setup::FileSystem files(setup::FileSystem::DefaultPrefix());
  const setup::BuildConfiguration build = setup::CompiledConfiguration();
  const auto log = setup::OpenSetupLog(files, build);
  const setup::ScopedSetupLog logging(*log);
  setup::SetupWindow window(files, translation, build);
  setup::Win32WizardView& view = setup::Win32View(window);
  view.Show();
  if (view.Dpi() < view.MonitorDpi())
    setup::LogEvent("The window is laid out at " + std::to_string(view.Dpi()) + " dpi, not the " +
                    std::to_string(view.MonitorDpi()) + " of its monitor, to fit the screen");
  view.Run();
  return 0;
}
