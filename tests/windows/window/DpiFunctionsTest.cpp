// The DPI functions where the system lacks Windows 10's (Windows 7, 8.1): the answers an
// older Windows gives, compared under Wine, which has both, with Windows 10's own.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/win32/DpiFunctions.h"

namespace setup {
namespace {

class OlderWindows {
 public:
  OlderWindows() { UseWindows10DpiFunctionsForTesting(false); }
  ~OlderWindows() { UseWindows10DpiFunctionsForTesting(true); }
  OlderWindows(const OlderWindows&) = delete;
  OlderWindows& operator=(const OlderWindows&) = delete;
};

struct Answers {
  UINT windowDpi;
  RECT frame;
  int icon, smallIcon;
  LONG messageFont;
};

Answers Ask(HWND window, UINT dpi) {
  Answers a{};
  a.windowDpi = GetDpiForWindow(window);
  a.frame = RECT{0, 0, 535, 392};
  AdjustWindowRectExForDpi(&a.frame, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, FALSE,
                           WS_EX_DLGMODALFRAME, dpi);
  a.icon = GetSystemMetricsForDpi(SM_CXICON, dpi);
  a.smallIcon = GetSystemMetricsForDpi(SM_CXSMICON, dpi);
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  EXPECT_TRUE(
      SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi));
  a.messageFont = metrics.lfMessageFont.lfHeight;
  return a;
}

TEST(DpiFunctions, WithoutWindows10sFunctionsTheAnswersAreTheSame) {
  HWND window = CreateWindowExW(0, L"STATIC", L"dpi", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  // The system's DPI at the window's resolution, and the scaled ones a monitor may have.
  for (const UINT dpi : {96u, 120u, 144u, 192u}) {
    SCOPED_TRACE(dpi);
    const Answers windows10 = Ask(window, dpi);
    Answers older{};
    {
      const OlderWindows off;
      older = Ask(window, dpi);
    }
    EXPECT_EQ(older.windowDpi, windows10.windowDpi);
    EXPECT_EQ(older.icon, windows10.icon);
    EXPECT_EQ(older.smallIcon, windows10.smallIcon);
    EXPECT_EQ(older.messageFont, windows10.messageFont);
    if (dpi == windows10.windowDpi) {
      // At the system's DPI the frame is the system's; at another the view measures it.
      EXPECT_EQ(older.frame.left, windows10.frame.left);
      EXPECT_EQ(older.frame.top, windows10.frame.top);
      EXPECT_EQ(older.frame.right, windows10.frame.right);
      EXPECT_EQ(older.frame.bottom, windows10.frame.bottom);
    }
  }
  DestroyWindow(window);
}

}  // namespace
}  // namespace setup
