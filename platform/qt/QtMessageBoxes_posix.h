// The message boxes of the window platform: the yes/no question and the error box.
#pragma once

#include <string_view>

class QWidget;

namespace setup {

// Modal question with a question-mark icon, Yes (default) and No (Escape and the close
// box); true only for Yes. A carriage return starts a new line.
bool AskYesNo(QWidget* owner, std::string_view caption, std::string_view message,
              bool yesByDefault = true);

// Modal box with a stop icon and one OK button, the message shown unchanged; onTop keeps
// it above the windows of other programs as well.
void ShowErrorMessage(QWidget* owner, std::string_view caption, std::string_view message,
                      bool onTop);

}  // namespace setup
