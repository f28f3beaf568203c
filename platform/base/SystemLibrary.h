// Windows' own DLLs and the program's search for DLLs. Functions of system DLLs that are
// not among Windows' known DLLs are loaded at run time from System32 only: a load-time
// import of them would be looked for beside the program first. Windows 7 without its
// update KB2533623 lacks the LOAD_LIBRARY_SEARCH_* flags; there every such DLL is named by
// its full System32 path instead.
#pragma once

#include <initializer_list>
#include <string>

namespace setup {

// The function's address in the system DLL, or null when the DLL or the function is
// missing. The DLL stays loaded for the rest of the run.
void (*SystemFunctionAddress(const wchar_t* dll, const char* name))();

template <typename Function>
Function SystemFunction(const wchar_t* dll, const char* name) {
  return reinterpret_cast<Function>(SystemFunctionAddress(dll, name));
}

// The system DLL (a bare name such as L"bcrypt.dll") from System32, or null.
void* LoadSystemLibrary(const wchar_t* dll);

// Takes the program's folder and the current folder out of the search for every DLL the
// process loads later: System32 only where the system can (SetDefaultDllDirectories),
// else at least the current folder (SetDllDirectoryW(L"")). Called first in the program.
void NarrowDllSearch();

// The module at path, with its own imports from System32: the system DLLs it imports that
// are not known DLLs (systemDependencies) are loaded from System32 first where the search
// flags are missing, so that the loader takes those and no file of the same name beside
// the module or the program. Null on failure, with the system's error code kept.
void* LoadModuleWithSystemDependencies(const std::wstring& path,
                                       std::initializer_list<const wchar_t*> systemDependencies);

// Whether LoadLibraryExW takes the LOAD_LIBRARY_SEARCH_* flags here. Tests turn them off to
// walk the way Windows 7 without its update goes.
bool DllSearchFlagsAvailable();
void UseDllSearchFlagsForTesting(bool use);

}  // namespace setup
