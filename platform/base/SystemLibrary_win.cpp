#include <windows.h>

#include "platform/base/SystemLibrary.h"

namespace setup {

void (*SystemFunctionAddress(const wchar_t* dll, const char* name))() {
  HMODULE module = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!module) return nullptr;
  return reinterpret_cast<void (*)()>(GetProcAddress(module, name));
}

}  // namespace setup
