// Setup.exe as a user starts it: its window, titled and sized as designed.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/win32/DpiFunctions.h"

namespace {

struct Found {
  DWORD process;
  const wchar_t* title;
  HWND window;
};

// A named function, not a lambda: EnumWindows calls back with the system's calling
// convention, which a lambda's function pointer lacks on 32-bit Windows.
BOOL CALLBACK MatchWindow(HWND window, LPARAM data) {
  auto* f = reinterpret_cast<Found*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t text[128] = {};
  GetWindowTextW(window, text, 128);
  if (owner == f->process && IsWindowVisible(window) && std::wstring(text) == f->title) {
    f->window = window;
    return FALSE;
  }
  return TRUE;
}

// The visible top-level window of the process with that title, once it is there.
HWND WindowOf(DWORD process, const wchar_t* title) {
  Found found{process, title, nullptr};
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&found));
  return found.window;
}

TEST(SetupExe, OpensTheWizardWindowWithItsDesignedClientAreaAndClosesByItsCloseBox) {
  std::wstring command = L"\"" SETUP_EXE_W L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process));
  // A program left running after a failed check is ended with the test.
  struct Ending {
    PROCESS_INFORMATION& process;
    ~Ending() {
      if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT)
        TerminateProcess(process.hProcess, 1);
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }
  } ending{process};
  HWND window = nullptr;
  // Bounded wait for the window; a program that exits early or never shows fails.
  for (int i = 0; i < 600 && !window; ++i) {
    if (WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0) break;
    window = WindowOf(process.dwProcessId, L"Programma - Setup");
  }
  ASSERT_NE(window, nullptr) << "Setup.exe showed no window";
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(setup::GetDpiForWindow(window), 96u);
  EXPECT_EQ(client.right, 535);
  EXPECT_EQ(client.bottom, 392);
  // Centred on the screen's work area.
  RECT outer{}, work{};
  GetWindowRect(window, &outer);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_LE(std::abs((outer.left + outer.right) - (work.left + work.right)), 2);
  EXPECT_LE(std::abs((outer.top + outer.bottom) - (work.top + work.bottom)), 2);

  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  EXPECT_EQ(status, 0u);
}

}  // namespace
