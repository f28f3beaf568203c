// A DLL that passes for an extraction engine (it exports the engine's entry points and
// version) and, the moment it is loaded, appends a line to the file that
// SETUP_TEST_MARKER names: where that file stays absent, the module never ran.
#include <windows.h>

#include <cstdint>

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t path[2048];
  const DWORD length = GetEnvironmentVariableW(L"SETUP_TEST_MARKER", path, 2048);
  if (length == 0 || length >= 2048) return TRUE;
  HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(file, "loaded\n", 7, &written, nullptr);
    CloseHandle(file);
  }
  return TRUE;
}

extern "C" std::int32_t dz_version() {
  return 179;
}
extern "C" std::int32_t dz_list(const char*, const char*, const void*) {
  return 0;
}
extern "C" std::int32_t dz_extract(const void*, const void*) {
  return 0;
}
