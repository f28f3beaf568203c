/* Drives Setup.exe's window from outside, as a user would, for the end-to-end tests
 * under Wine: real mouse clicks on the controls found by their captions, the message
 * boxes read and answered, the client area measured.
 *
 *   setupdrive wait SECONDS CAPTION      until a visible control shows CAPTION
 *   setupdrive click SECONDS CAPTION     clicks the visible, enabled control CAPTION
 *   setupdrive type SECONDS LABEL TEXT   puts TEXT into the field that LABEL names
 *   setupdrive box SECONDS               prints the message box's title and text
 *   setupdrive answer SECONDS BUTTON     clicks BUTTON in the message box
 *   setupdrive default SECONDS           prints the caption of the box's default button
 *   setupdrive text SECONDS LABEL        prints the text of the field that LABEL names
 *   setupdrive client                    prints the client area's width and height
 *   setupdrive frame                     prints the window's and the work area's rectangles
 *   setupdrive key SECONDS KEY           presses RETURN, TAB or ESCAPE in the foreground window
 *   setupdrive gone SECONDS              until the window has closed
 *   setupdrive close                     the close box: the window's system menu's Close
 *
 * Captions are UTF-8 and compared without their "&" mnemonics. Exit status 0 on success,
 * 1 when the time ran out, 2 on a usage error. */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

static HWND found;
static const wchar_t *wanted;
static int wantEnabled;

static void Plain(const wchar_t *in, wchar_t *out, size_t size) {
  size_t n = 0;
  for (; *in && n + 1 < size; ++in)
    if (*in != L'&') out[n++] = *in;
  out[n] = 0;
}

static int IsDialog(HWND window) {
  wchar_t name[64];
  GetClassNameW(window, name, 64);
  return wcscmp(name, L"#32770") == 0;
}

/* The wizard's window, by its class: its title follows the language. */
static BOOL CALLBACK FindMain(HWND window, LPARAM param) {
  wchar_t name[64];
  (void)param;
  GetClassNameW(window, name, 64);
  if (IsWindowVisible(window) && wcscmp(name, L"KorvaneSetupWizard") == 0) {
    found = window;
    return FALSE;
  }
  return TRUE;
}

static BOOL CALLBACK FindBox(HWND window, LPARAM param) {
  (void)param;
  if (IsWindowVisible(window) && IsDialog(window)) {
    found = window;
    return FALSE;
  }
  return TRUE;
}

static BOOL CALLBACK FindCaption(HWND window, LPARAM param) {
  wchar_t text[1024], plain[1024];
  (void)param;
  if (!IsWindowVisible(window) || (wantEnabled && !IsWindowEnabled(window))) return TRUE;
  GetWindowTextW(window, text, 1024);
  Plain(text, plain, 1024);
  if (wcscmp(plain, wanted) == 0) {
    found = window;
    return FALSE;
  }
  return TRUE;
}

static HWND MainWindow(void) {
  found = NULL;
  EnumWindows(FindMain, 0);
  return found;
}

static HWND Box(void) {
  found = NULL;
  EnumWindows(FindBox, 0);
  return found;
}

static HWND Control(HWND parent, const wchar_t *caption, int enabled) {
  static wchar_t plain[1024];
  Plain(caption, plain, 1024);
  wanted = plain;
  wantEnabled = enabled;
  found = NULL;
  if (parent) EnumChildWindows(parent, FindCaption, 0);
  return found;
}

static void PrintWide(const wchar_t *text) {
  char out[4096];
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out, NULL, NULL);
  fputs(out, stdout);
}

static void Click(HWND control) {
  RECT rect;
  INPUT input[3];
  HWND top = GetAncestor(control, GA_ROOT);
  GetWindowRect(control, &rect);
  SetForegroundWindow(top);
  memset(input, 0, sizeof input);
  input[0].type = input[1].type = input[2].type = INPUT_MOUSE;
  input[0].mi.dx = (rect.left + rect.right) / 2 * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
  input[0].mi.dy = (rect.top + rect.bottom) / 2 * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
  input[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  input[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  input[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(3, input, sizeof(INPUT));
}

/* Runs until done() gives a window or the time runs out. */
static HWND Await(double seconds, HWND (*done)(const wchar_t *), const wchar_t *caption) {
  DWORD end = GetTickCount() + (DWORD)(seconds * 1000);
  for (;;) {
    HWND window = done(caption);
    if (window) return window;
    if ((LONG)(GetTickCount() - end) >= 0) return NULL;
    Sleep(50);
  }
}

static HWND Shown(const wchar_t *caption) { return Control(MainWindow(), caption, 0); }
static HWND Clickable(const wchar_t *caption) { return Control(MainWindow(), caption, 1); }
static HWND AnyBox(const wchar_t *caption) { (void)caption; return Box(); }
static HWND BoxButton(const wchar_t *caption) { return Control(Box(), caption, 1); }
static HWND Closed(const wchar_t *caption) {
  (void)caption;
  return MainWindow() ? NULL : GetDesktopWindow();
}

/* The field a label names: the first edit field after it in the window's order. */
static HWND FieldAfter(HWND label) {
  wchar_t name[64];
  HWND next = GetWindow(label, GW_HWNDNEXT);
  for (int hops = 0; next && hops < 4; ++hops, next = GetWindow(next, GW_HWNDNEXT)) {
    GetClassNameW(next, name, 64);
    if (IsWindowVisible(next) && _wcsicmp(name, L"Edit") == 0) return next;
  }
  return NULL;
}

int wmain(int argc, wchar_t **argv) {
  double seconds = argc > 2 ? _wtof(argv[2]) : 0;
  HWND window;
  SetProcessDPIAware();
  if (argc >= 4 && wcscmp(argv[1], L"wait") == 0) return Await(seconds, Shown, argv[3]) ? 0 : 1;
  if (argc >= 4 && wcscmp(argv[1], L"click") == 0) {
    window = Await(seconds, Clickable, argv[3]);
    if (!window) return 1;
    Click(window);
    return 0;
  }
  if (argc >= 5 && wcscmp(argv[1], L"type") == 0) {
    window = Await(seconds, Shown, argv[3]);
    if (!window || !(window = FieldAfter(window))) return 1;
    SendMessageW(window, WM_SETTEXT, 0, (LPARAM)argv[4]);
    return 0;
  }
  if (argc >= 3 && wcscmp(argv[1], L"box") == 0) {
    wchar_t title[256], text[4096];
    HWND message;
    window = Await(seconds, AnyBox, NULL);
    if (!window) return 1;
    GetWindowTextW(window, title, 256);
    text[0] = 0;
    /* The system's box numbers its text 0xFFFF; the question's text is its first
       static control that holds one. */
    for (message = GetWindow(window, GW_CHILD); message && !text[0];
         message = GetWindow(message, GW_HWNDNEXT)) {
      wchar_t name[64];
      GetClassNameW(message, name, 64);
      if (_wcsicmp(name, L"Static") == 0) GetWindowTextW(message, text, 4096);
    }
    PrintWide(title);
    fputs("\n", stdout);
    PrintWide(text);
    fputs("\n", stdout);
    return 0;
  }
  if (argc >= 4 && wcscmp(argv[1], L"answer") == 0) {
    window = Await(seconds, BoxButton, argv[3]);
    if (!window) return 1;
    SendMessageW(window, BM_CLICK, 0, 0);
    return 0;
  }
  if (argc >= 3 && wcscmp(argv[1], L"default") == 0) {
    wchar_t caption[256];
    LRESULT id;
    window = Await(seconds, AnyBox, NULL);
    if (!window) return 1;
    id = SendMessageW(window, DM_GETDEFID, 0, 0);
    if (HIWORD(id) != DC_HASDEFID) return 1;
    GetWindowTextW(GetDlgItem(window, LOWORD(id)), caption, 256);
    PrintWide(caption);
    fputs("\n", stdout);
    return 0;
  }
  if (argc >= 4 && wcscmp(argv[1], L"text") == 0) {
    wchar_t text[4096];
    window = Await(seconds, Shown, argv[3]);
    if (!window || !(window = FieldAfter(window))) return 1;
    /* A control of another process gives its text only when asked with WM_GETTEXT. */
    text[0] = 0;
    SendMessageW(window, WM_GETTEXT, 4096, (LPARAM)text);
    PrintWide(text);
    fputs("\n", stdout);
    return 0;
  }
  if (argc >= 2 && wcscmp(argv[1], L"client") == 0) {
    RECT rect;
    window = MainWindow();
    if (!window) return 1;
    GetClientRect(window, &rect);
    printf("%ld %ld\n", rect.right - rect.left, rect.bottom - rect.top);
    return 0;
  }
  if (argc >= 2 && wcscmp(argv[1], L"frame") == 0) {
    RECT outer, work;
    window = MainWindow();
    if (!window) return 1;
    GetWindowRect(window, &outer);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    printf("%ld %ld %ld %ld %ld %ld %ld %ld\n", outer.left, outer.top, outer.right, outer.bottom,
           work.left, work.top, work.right, work.bottom);
    return 0;
  }
  if (argc >= 4 && wcscmp(argv[1], L"key") == 0) {
    INPUT input[2];
    WORD key = wcscmp(argv[3], L"RETURN") == 0   ? VK_RETURN
               : wcscmp(argv[3], L"TAB") == 0    ? VK_TAB
               : wcscmp(argv[3], L"ESCAPE") == 0 ? VK_ESCAPE
                                                 : 0;
    if (!key) return 2;
    Sleep((DWORD)(seconds * 1000));
    window = Box();
    SetForegroundWindow(window ? window : MainWindow());
    memset(input, 0, sizeof input);
    input[0].type = input[1].type = INPUT_KEYBOARD;
    input[0].ki.wVk = input[1].ki.wVk = key;
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof(INPUT));
    return 0;
  }
  if (argc >= 3 && wcscmp(argv[1], L"gone") == 0) return Await(seconds, Closed, NULL) ? 0 : 1;
  if (argc >= 2 && wcscmp(argv[1], L"close") == 0) {
    window = MainWindow();
    if (!window) return 1;
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    return 0;
  }
  fputs("usage: setupdrive wait|click|type|box|answer|default|text|client|frame|key|gone|close"
        " ...\n", stderr);
  return 2;
}
