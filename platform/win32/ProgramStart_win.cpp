/*
 * Finds the running program's folder, and enters a single-threaded COM apartment that is left on
 * destruction only if entering succeeded.
 */
#include "platform/win32/ProgramStart_win.h"

#include <objbase.h>
#include <windows.h>

#include <string>

namespace setup {

std::filesystem::path ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    // A filled buffer may hold a cut path, so the buffer doubles and the call repeats.
    path.resize(path.size() * 2);
  }
  return std::filesystem::path(path).parent_path();
}

Apartment::Apartment()
    : entered_(
          SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}

Apartment::~Apartment() {
  if (entered_) CoUninitialize();
}

}  // namespace setup
