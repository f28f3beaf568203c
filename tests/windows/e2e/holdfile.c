/* holdfile.exe [PATH...]: holds each file open as a running program holds its own image
 * (reading, sharing only reading and deletion), prints "held" once all are, and keeps them
 * until it is ended. Copied into the install folder as KORVANEMAIN.EXE and started from
 * there, it is the running ordering program too; without paths it holds nothing itself. */
#include <stdio.h>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  for (int i = 1; i < argc; ++i) {
    HANDLE file = CreateFileW(argv[i], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
      fwprintf(stderr, L"cannot hold %ls: error %lu\n", argv[i], GetLastError());
      return 1;
    }
  }
  printf("held\n");
  fflush(stdout);
  Sleep(INFINITE);
  return 0;
}
