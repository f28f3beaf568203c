#include "platform/win32/DpiFunctions.h"

#include <atomic>

#include "platform/base/SystemLibrary.h"

namespace setup {
namespace {

template <typename Function>
Function User32Function(const char* name) {
  // user32 is in every GUI process already; the handle needs no reference of its own.
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  return user32 ? reinterpret_cast<Function>(
                      reinterpret_cast<void (*)()>(GetProcAddress(user32, name)))
                : nullptr;
}

std::atomic<bool> windows10Functions{true};

// The function where the system has it and tests have not turned it off.
template <typename Function>
Function Windows10Function(Function found) {
  return windows10Functions ? found : nullptr;
}

// The DPI the whole desktop is drawn at, as a system without per-monitor DPI reports it.
UINT SystemDpi() {
  static const UINT dpi = [] {
    HDC screen = GetDC(nullptr);
    const int pixels = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return pixels > 0 ? static_cast<UINT>(pixels) : 96u;
  }();
  return dpi;
}

// Windows 8.1's per-monitor DPI (shcore's GetDpiForMonitor, MDT_EFFECTIVE_DPI), or 0.
UINT MonitorDpi(HWND window) {
  using Function = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static const auto getDpiForMonitor = SystemFunction<Function>(L"shcore.dll", "GetDpiForMonitor");
  if (!getDpiForMonitor) return 0;
  UINT x = 0, y = 0;
  HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
  return SUCCEEDED(getDpiForMonitor(monitor, /*MDT_EFFECTIVE_DPI*/ 0, &x, &y)) ? x : 0;
}

int ScaleFromSystem(int value, UINT dpi) {
  return MulDiv(value, static_cast<int>(dpi), static_cast<int>(SystemDpi()));
}

void ScaleFont(LOGFONTW& font, UINT dpi) {
  font.lfHeight = ScaleFromSystem(font.lfHeight, dpi);
}

}  // namespace

void UseWindows10DpiFunctionsForTesting(bool use) {
  windows10Functions = use;
}

UINT GetDpiForWindow(HWND window) {
  using Function = UINT(WINAPI*)(HWND);
  static const auto function = User32Function<Function>("GetDpiForWindow");
  if (Windows10Function(function)) return function(window);
  const UINT monitor = MonitorDpi(window);
  return monitor ? monitor : SystemDpi();
}

BOOL AdjustWindowRectExForDpi(RECT* rect, DWORD style, BOOL menu, DWORD exStyle, UINT dpi) {
  using Function = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto function = User32Function<Function>("AdjustWindowRectExForDpi");
  if (Windows10Function(function)) return function(rect, style, menu, exStyle, dpi);
  // The frame at the system's metrics; a caller that must be exact measures the window.
  return AdjustWindowRectEx(rect, style, menu, exStyle);
}

int GetSystemMetricsForDpi(int index, UINT dpi) {
  using Function = int(WINAPI*)(int, UINT);
  static const auto function = User32Function<Function>("GetSystemMetricsForDpi");
  if (Windows10Function(function)) return function(index, dpi);
  return ScaleFromSystem(GetSystemMetrics(index), dpi);
}

BOOL SystemParametersInfoForDpi(UINT action, UINT parameter, void* value, UINT update, UINT dpi) {
  using Function = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);
  static const auto function = User32Function<Function>("SystemParametersInfoForDpi");
  if (Windows10Function(function)) return function(action, parameter, value, update, dpi);
  if (!SystemParametersInfoW(action, parameter, value, update)) return FALSE;
  // The system answers at its own DPI; the fonts and sizes of the non-client metrics
  // (what the program asks for) are brought to the window's.
  if (action == SPI_GETNONCLIENTMETRICS && dpi != SystemDpi()) {
    auto& metrics = *static_cast<NONCLIENTMETRICSW*>(value);
    for (int* size : {&metrics.iBorderWidth, &metrics.iScrollWidth, &metrics.iScrollHeight,
                      &metrics.iCaptionWidth, &metrics.iCaptionHeight, &metrics.iSmCaptionWidth,
                      &metrics.iSmCaptionHeight, &metrics.iMenuWidth, &metrics.iMenuHeight})
      *size = ScaleFromSystem(*size, dpi);
    for (LOGFONTW* font : {&metrics.lfCaptionFont, &metrics.lfSmCaptionFont, &metrics.lfMenuFont,
                           &metrics.lfStatusFont, &metrics.lfMessageFont})
      ScaleFont(*font, dpi);
  }
  return TRUE;
}

}  // namespace setup
