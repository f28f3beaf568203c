// The two kinds of message box on Windows: the yes/no question in the window's language,
// and the system's error box.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace setup {

// Modal question with a question mark and the buttons "&Yes" and "&No" in the current
// language; Yes is the default, Escape and the close box answer No. True only for Yes.
bool AskYesNo(HWND owner, std::string_view caption, std::string_view message,
              bool noByDefault = false);

// The system's message box with the error icon and one OK button; onTop keeps it above
// every other program's windows.
void ShowErrorMessage(HWND owner, std::string_view caption, std::string_view message, bool onTop);

// A warning box with one OK button, owned by no window (there may be none yet).
void ShowWarningMessage(std::string_view caption, std::string_view message);

// A lone carriage return breaks the line as a line break does.
std::wstring MessageText(std::string_view message);

}  // namespace setup
