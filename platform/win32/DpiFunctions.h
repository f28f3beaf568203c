// Windows 10's per-monitor DPI functions under their own names, for a program that also
// starts on Windows 7 and 8.1: each is looked up in user32 at run time and, where the
// system lacks it, answered the way that system sees the screen (the monitor's DPI on
// 8.1, else the system's DPI, else 96). The view calls them unqualified from namespace
// setup, where these names are found first.
#pragma once

#include <windows.h>

namespace setup {

UINT GetDpiForWindow(HWND window);
BOOL AdjustWindowRectExForDpi(RECT* rect, DWORD style, BOOL menu, DWORD exStyle, UINT dpi);
int GetSystemMetricsForDpi(int index, UINT dpi);
BOOL SystemParametersInfoForDpi(UINT action, UINT parameter, void* value, UINT update, UINT dpi);

// Tests turn Windows 10's functions off to see the answers an older Windows gets.
void UseWindows10DpiFunctionsForTesting(bool use);

}  // namespace setup
