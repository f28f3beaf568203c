// Functions of Windows' own DLLs that are not among its known DLLs, loaded at run time from
// System32 only: a load-time import of them would be looked for beside the program first.
#pragma once

namespace setup {

// The function's address in the system DLL, or null when the DLL or the function is
// missing. The DLL stays loaded for the rest of the run.
void (*SystemFunctionAddress(const wchar_t* dll, const char* name))();

template <typename Function>
Function SystemFunction(const wchar_t* dll, const char* name) {
  return reinterpret_cast<Function>(SystemFunctionAddress(dll, name));
}

}  // namespace setup
