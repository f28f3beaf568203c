#include <windows.h>

#include <atomic>

#include "platform/base/SystemLibrary.h"

namespace setup {
namespace {

std::atomic<bool> testsAllowFlags{true};

// The System32 folder with a closing backslash, or empty.
std::wstring System32Folder() {
  std::wstring folder(MAX_PATH, L'\0');
  const UINT length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
  if (length == 0 || length >= folder.size()) return {};
  folder.resize(length);
  if (folder.back() != L'\\') folder += L'\\';
  return folder;
}

}  // namespace

bool DllSearchFlagsAvailable() {
  // AddDllDirectory came with the flags (Windows 8, and Windows 7 with KB2533623).
  static const bool available =
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "AddDllDirectory") != nullptr;
  return available && testsAllowFlags;
}

void UseDllSearchFlagsForTesting(bool use) {
  testsAllowFlags = use;
}

void* LoadSystemLibrary(const wchar_t* dll) {
  if (DllSearchFlagsAvailable()) return LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  const std::wstring folder = System32Folder();
  if (folder.empty()) return nullptr;
  return LoadLibraryExW((folder + dll).c_str(), nullptr, 0);
}

void (*SystemFunctionAddress(const wchar_t* dll, const char* name))() {
  HMODULE module = static_cast<HMODULE>(LoadSystemLibrary(dll));
  if (!module) return nullptr;
  return reinterpret_cast<void (*)()>(GetProcAddress(module, name));
}

void NarrowDllSearch() {
  using Function = BOOL(WINAPI*)(DWORD);
  const auto setDefault = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
  if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
  SetDllDirectoryW(L"");
}

void* LoadModuleWithSystemDependencies(const std::wstring& path,
                                       std::initializer_list<const wchar_t*> systemDependencies) {
  if (DllSearchFlagsAvailable())
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  // A DLL already loaded under a module name is the one every later import of that name
  // gets; the known DLLs come from System32 in any case.
  for (const wchar_t* dll : systemDependencies)
    if (!LoadSystemLibrary(dll)) return nullptr;
  return LoadLibraryExW(path.c_str(), nullptr, 0);
}

}  // namespace setup
