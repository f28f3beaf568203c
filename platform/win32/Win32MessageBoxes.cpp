#include "platform/win32/Win32MessageBoxes.h"

#include <commctrl.h>

#include "platform/base/SystemLibrary.h"
#include "platform/base/Translate.h"
#include "platform/base/WideText.h"

namespace setup {
namespace {

// The box whose buttons the hook below renames, and their texts.
struct Renaming {
  HHOOK hook = nullptr;
  std::wstring yes, no;
};
thread_local Renaming* renaming = nullptr;

// Gives the system's message box the window's own "&Yes" and "&No" before it shows.
LRESULT CALLBACK RenameButtons(int code, WPARAM wParam, LPARAM lParam) {
  Renaming* r = renaming;
  if (r && code == HCBT_ACTIVATE) {
    const auto box = reinterpret_cast<HWND>(wParam);
    SetDlgItemTextW(box, IDYES, r->yes.c_str());
    SetDlgItemTextW(box, IDNO, r->no.c_str());
    UnhookWindowsHookEx(r->hook);
    r->hook = nullptr;
    return 0;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

bool AskWithMessageBox(HWND owner, const std::wstring& caption, const std::wstring& text,
                       const std::wstring& yes, const std::wstring& no) {
  Renaming r{nullptr, yes, no};
  renaming = &r;
  r.hook = SetWindowsHookExW(WH_CBT, RenameButtons, nullptr, GetCurrentThreadId());
  const int answer = MessageBoxW(owner, text.c_str(), caption.c_str(),
                                 MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1 | MB_APPLMODAL);
  if (r.hook) UnhookWindowsHookEx(r.hook);
  renaming = nullptr;
  return answer == IDYES;
}

}  // namespace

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

bool AskYesNo(HWND owner, std::string_view caption, std::string_view message) {
  const std::wstring title = Utf8ToWide(caption);
  const std::wstring text = MessageText(message);
  const std::wstring yes = Utf8ToWide(_(N_("&Yes")));
  const std::wstring no = Utf8ToWide(_(N_("&No")));
  // The task dialog names its buttons as asked and lets Escape and the close box answer
  // No; comctl32 6 is no known DLL, so it comes from System32 at run time. Without it,
  // the system's message box with its buttons renamed asks the same.
  using TaskDialogFunction = decltype(&TaskDialogIndirect);
  static const auto taskDialog =
      SystemFunction<TaskDialogFunction>(L"comctl32.dll", "TaskDialogIndirect");
  if (!taskDialog) return AskWithMessageBox(owner, title, text, yes, no);

  const TASKDIALOG_BUTTON buttons[] = {{IDYES, yes.c_str()}, {IDNO, no.c_str()}};
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = owner;
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_USE_HICON_MAIN | TDF_POSITION_RELATIVE_TO_WINDOW;
  if (!owner) config.dwFlags &= ~TDF_POSITION_RELATIVE_TO_WINDOW;
  config.pszWindowTitle = title.c_str();
  config.hMainIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32514));  // IDI_QUESTION
  config.pszContent = text.c_str();
  config.pButtons = buttons;
  config.cButtons = 2;
  config.nDefaultButton = IDYES;
  int pressed = 0;
  if (FAILED(taskDialog(&config, &pressed, nullptr, nullptr)))
    return AskWithMessageBox(owner, title, text, yes, no);
  return pressed == IDYES;
}

void ShowErrorMessage(HWND owner, std::string_view caption, std::string_view message, bool onTop) {
  // The ANSI box shows what the system's code page holds: the text and caption go there
  // through UTF-16, so every character that page has arrives as itself.
  auto ansi = [](const std::wstring& wide) {
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    if (size > 0)
      WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, text.data(), size, nullptr, nullptr);
    return text;
  };
  const std::string text = ansi(MessageText(message));
  const std::string title = ansi(Utf8ToWide(caption));
  // MB_SYSTEMMODAL keeps the box above the windows of every program.
  const UINT style = MB_OK | MB_ICONERROR | (onTop ? MB_SYSTEMMODAL : MB_APPLMODAL);
  MessageBoxA(onTop ? GetActiveWindow() : owner, text.c_str(), title.c_str(), style);
}

}  // namespace setup
