// What the wizard logic needs from the window platform: the operations on its pages,
// buttons, cursor, fields and progress bar, its two kinds of message box, and the
// events it passes on. The logic decides; an implementation of this interface only
// draws and tells.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/view/FormResource.h"

namespace setup {

enum class Cursor { Default = 0, HourGlass = -11 };

enum class FrontButton { Next, Finish };

// The button of a question that Enter presses.
enum class DefaultAnswer { Yes, No };

enum class ErrorBoxKind {
  Error,   // the program's error box: stays on top of every other window
  Report,  // the default report of an error that no handler caught
};

class IWizardView {
 public:
  virtual ~IWizardView() = default;

  virtual int PageIndex() const = 0;
  virtual int PageCount() const = 0;
  // Shows page index; nothing happens when it is the current page, negative or not
  // below the page count (see IsPageChange). Keyboard focus inside the page container
  // moves to the first focusable control of the new page.
  virtual void ShowPage(int index) = 0;

  virtual void SetNextEnabled(bool enabled) = 0;
  virtual void HideCancel() = 0;
  virtual void BringFinishToFront() = 0;
  virtual void SetCursor(Cursor cursor) = 0;
  // Handles every event waiting in the queue, repaints included, then returns.
  virtual void ProcessMessages() = 0;
  // Handles the waiting paint and window-system events, but no input: clicks, keys and
  // the desktop's close request stay queued for the next ProcessMessages or the event
  // loop; a close that reaches the window meanwhile is kept and acted on there, or when
  // the busy cursor goes off.
  virtual void ProcessWindowMessages() = 0;

  // Radio buttons and the check box.
  virtual bool Checked(ControlId control) const = 0;
  // Text fields, captions and the window's title.
  virtual std::string Text(ControlId control) const = 0;
  virtual void SetText(ControlId control, std::string_view text) = 0;
  // The whole number of a numeric field.
  virtual std::int32_t AsInteger(ControlId control) const = 0;

  // The install drive list: the selected letter (upper case), and selecting a listed one.
  virtual char Drive() const = 0;
  virtual void SetDrive(char letter) = 0;

  // The progress bar keeps both values as given and draws a position outside 0..max
  // at the nearest end; with a maximum of zero it shows that work goes on, not how far.
  virtual void SetProgressMax(std::int64_t max) = 0;
  virtual void SetProgressPosition(std::int64_t position) = 0;

  // Closes the window, which ends the program.
  virtual void Close() = 0;

  // Modal yes/no question; true only for Yes. A carriage return starts a new line.
  virtual bool AskQuestion(std::string_view caption, std::string_view message,
                           DefaultAnswer preselected = DefaultAnswer::Yes) = 0;
  // Modal box with an error icon and one OK button, message shown unchanged.
  virtual void ShowErrorBox(std::string_view caption, std::string_view message,
                            ErrorBoxKind kind) = 0;

  // The language changed: the window's own texts, which the design does not hold (the
  // accessible names of the platform's parts), follow it.
  virtual void LanguageChanged() = 0;
  // Whether the window has been closed, by the close box, the desktop or Close.
  virtual bool WasClosed() const = 0;

  // The events: a control's click; the folder field's choice (the Windows path of the
  // chosen folder, or none when it lies on no fixed drive); every page shown; the
  // window's closing, whichever way it was closed.
  using FolderChosenHandler = std::function<void(const std::optional<std::string>& windowsFolder)>;
  virtual void OnClick(ControlId control, std::function<void()> handler) = 0;
  virtual void OnFolderChosen(FolderChosenHandler handler) = 0;
  virtual void OnPageShown(std::function<void(int index)> handler) = 0;
  virtual void OnClosed(std::function<void()> handler) = 0;
};

// Whether asking a page container on page current with count pages to show index
// changes the page.
inline bool IsPageChange(int current, int count, int index) {
  return index != current && index >= 0 && index < count;
}

}  // namespace setup
