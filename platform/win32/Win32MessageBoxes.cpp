#include "platform/win32/Win32MessageBoxes.h"

#include <algorithm>

#include "platform/base/Translate.h"
#include "platform/base/WideText.h"
#include "platform/win32/DpiFunctions.h"

namespace setup {

std::wstring MessageText(std::string_view message) {
  std::wstring text = Utf8ToWide(message);
  std::wstring lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    lines += text[i];
    if (text[i] == L'\r' && (i + 1 == text.size() || text[i + 1] != L'\n')) lines += L'\n';
  }
  return lines;
}

namespace {

// The question dialog: the question mark at the top left, the message wrapped to at most
// half the screen's width, "&Yes" (the default) and "&No" centred below; Escape and the
// close box answer like No.
struct Question {
  std::wstring caption, text, yes, no;
  bool noByDefault = false;  // Enter presses No, which has the focus
  HFONT font = nullptr;
};

INT_PTR CALLBACK QuestionProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* q = reinterpret_cast<Question*>(lParam);
      SetWindowTextW(dialog, q->caption.c_str());
      const UINT dpi = GetDpiForWindow(dialog);
      auto scale = [dpi](int pixels) { return MulDiv(pixels, static_cast<int>(dpi), 96); };
      NONCLIENTMETRICSW metrics{};
      metrics.cbSize = sizeof metrics;
      SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi);
      q->font = CreateFontIndirectW(&metrics.lfMessageFont);
      MONITORINFO monitor{};
      monitor.cbSize = sizeof monitor;
      GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTOPRIMARY), &monitor);
      const RECT& screen = monitor.rcWork;

      const int margin = scale(12), gap = scale(10);
      const int icon = GetSystemMetricsForDpi(SM_CXICON, dpi);
      const int buttonWidth = scale(75), buttonHeight = scale(23), buttonGap = scale(8);
      RECT text{0, 0, (screen.right - screen.left) / 2, 0};
      HDC dc = GetDC(dialog);
      HGDIOBJ old = SelectObject(dc, q->font);
      DrawTextW(dc, q->text.c_str(), static_cast<int>(q->text.size()), &text,
                DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
      SelectObject(dc, old);
      ReleaseDC(dialog, dc);
      const int textLeft = margin + icon + gap;
      const int top = std::max<int>(text.bottom, icon);
      const int width =
          std::max<int>(textLeft + text.right + margin, 2 * buttonWidth + buttonGap + 2 * margin);
      const int height = margin + top + gap + buttonHeight + margin;

      auto add = [&](const wchar_t* windowClass, const wchar_t* caption, DWORD style, int id, int x,
                     int y, int w, int h) {
        HWND control = CreateWindowExW(
            0, windowClass, caption, WS_CHILD | WS_VISIBLE | style, x, y, w, h, dialog,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(q->font), FALSE);
        return control;
      };
      // The icon and the text carry the identifiers of Windows' own message box (20 and
      // 0xFFFF), by which tools that read boxes find the text.
      HWND iconControl = add(L"STATIC", L"", SS_ICON, 20, margin, margin, icon, icon);
      SendMessageW(iconControl, STM_SETICON,
                   reinterpret_cast<WPARAM>(LoadIconW(nullptr, MAKEINTRESOURCEW(32514))), 0);
      add(L"STATIC", q->text.c_str(), SS_LEFT | SS_NOPREFIX, 0xFFFF, textLeft,
          margin + (top - text.bottom) / 2, text.right, text.bottom);
      const int buttonsLeft = (width - 2 * buttonWidth - buttonGap) / 2;
      const int buttonsTop = margin + top + gap;
      const DWORD yesStyle = q->noByDefault ? BS_PUSHBUTTON : BS_DEFPUSHBUTTON;
      const DWORD noStyle = q->noByDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
      HWND yes = add(L"BUTTON", q->yes.c_str(), yesStyle | WS_TABSTOP | WS_GROUP, IDYES,
                     buttonsLeft, buttonsTop, buttonWidth, buttonHeight);
      HWND no = add(L"BUTTON", q->no.c_str(), noStyle | WS_TABSTOP, IDNO,
                    buttonsLeft + buttonWidth + buttonGap, buttonsTop, buttonWidth, buttonHeight);
      SendMessageW(dialog, DM_SETDEFID, q->noByDefault ? IDNO : IDYES, 0);

      // The frame around that client area, centred on the screen.
      RECT frame{0, 0, width, height};
      AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)),
                               FALSE, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)),
                               dpi);
      const int outerWidth = frame.right - frame.left, outerHeight = frame.bottom - frame.top;
      SetWindowPos(dialog, nullptr, screen.left + (screen.right - screen.left - outerWidth) / 2,
                   screen.top + (screen.bottom - screen.top - outerHeight) / 2, outerWidth,
                   outerHeight, SWP_NOZORDER | SWP_NOACTIVATE);
      SetFocus(q->noByDefault ? no : yes);
      return FALSE;  // the focus is set
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDYES:
        case IDNO:
        case IDCANCEL:  // Escape
          EndDialog(dialog, LOWORD(wParam));
          return TRUE;
        default:
          return FALSE;
      }
    case WM_CLOSE:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

bool AskYesNo(HWND owner, std::string_view caption, std::string_view message, bool noByDefault) {
  Question q{Utf8ToWide(caption), MessageText(message), Utf8ToWide(_(N_("&Yes"))),
             Utf8ToWide(_(N_("&No"))), noByDefault};
  // An empty dialog of the system's dialog class; its controls come in WM_INITDIALOG.
  struct alignas(4) Template {
    DLGTEMPLATE dialog;
    WORD menu = 0, windowClass = 0, title = 0;
  } dialogTemplate{};
  dialogTemplate.dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  const INT_PTR answer =
      DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &dialogTemplate.dialog, owner,
                              &QuestionProcedure, reinterpret_cast<LPARAM>(&q));
  if (q.font) DeleteObject(q.font);
  return answer == IDYES;
}

void ShowErrorMessage(HWND owner, std::string_view caption, std::string_view message, bool onTop) {
  // The wide box shows every character as itself: through the ANSI one, a letter the
  // system's code page lacks (the very letter a message may be about) would show as "?".
  const std::wstring text = MessageText(message);
  const std::wstring title = Utf8ToWide(caption);
  // MB_SYSTEMMODAL keeps the box above the windows of every program.
  const UINT style = MB_OK | MB_ICONERROR | (onTop ? MB_SYSTEMMODAL : MB_APPLMODAL);
  MessageBoxW(onTop ? GetActiveWindow() : owner, text.c_str(), title.c_str(), style);
}

void ShowWarningMessage(std::string_view caption, std::string_view message) {
  MessageBoxW(nullptr, MessageText(message).c_str(), Utf8ToWide(caption).c_str(),
              MB_OK | MB_ICONWARNING | MB_APPLMODAL);
}

}  // namespace setup
