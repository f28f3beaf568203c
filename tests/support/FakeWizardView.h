// A wizard view without a window: keeps the state the logic sets, answers questions
// from a queue and records every operation in order, so that tests can check both the
// resulting state and the sequence that led to it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/view/WholeNumber.h"
#include "platform/view/WizardView.h"
#include "wizard/FormDesign.h"

namespace setup::test {

// Each setter appends one fixed-form line to log before it changes state, so a test can check the
// resulting fields and the call order from the same run; the getters log nothing.
class FakeWizardView : public IWizardView {
 public:
  // State, open to the test.
  int page = -1;
  // PageCount returns this value, and ShowPage passes it to IsPageChange to decide whether a
  // requested index is taken.
  int pageCount = 9;
  bool nextEnabled = true;
  bool cancelVisible = true;
  FrontButton front = FrontButton::Next;
  Cursor cursor = Cursor::Default;
  bool closed = false;
  // Checked answers false for any control missing from this map, so these two entries are the only
  // boxes ticked at the start.
  std::map<ControlId, bool> checked{{control::kDutch, true}, {control::kDataOnThisPc, true}};
  // Text returns an empty string for a control absent here, and AsInteger parses that same text
  // with ParseWholeNumber.
  std::map<ControlId, std::string> texts{{control::kDataLocation, "GegevensLocatie"}};
  // SetDrive changes drive only to a letter in this list: SetDrive('E') logs "SetDrive E" but
  // drive stays 'C'.
  std::vector<char> drives{'C', 'D'};
  char drive = 'C';
  std::int64_t progressMax = 100;
  std::int64_t progressPosition = 0;
  std::deque<bool> answers;  // answers of the next questions; an empty queue answers No
  std::vector<std::string> log;
  std::function<void()> onProcessMessages;  // what a user does while events are let through

  // The log since the last call, and a fresh start for the next.
  std::vector<std::string> TakeLog() { return std::exchange(log, {}); }

  int PageIndex() const override { return page; }
  int PageCount() const override { return pageCount; }
  // Every request is logged, even one that IsPageChange rejects, so log holds the attempts while
  // page holds only the accepted changes.
  void ShowPage(int index) override {
    log.push_back("ShowPage " + std::to_string(index));
    if (IsPageChange(page, pageCount, index)) page = index;
  }
  void SetNextEnabled(bool enabled) override {
    log.push_back(enabled ? "Next on" : "Next off");
    nextEnabled = enabled;
  }
  void HideCancel() override {
    log.push_back("HideCancel");
    cancelVisible = false;
  }
  void BringFinishToFront() override {
    log.push_back("FinishToFront");
    front = FrontButton::Finish;
  }
  void SetCursor(Cursor c) override {
    log.push_back(c == Cursor::HourGlass ? "Cursor hourglass" : "Cursor default");
    cursor = c;
  }
  void ProcessMessages() override {
    log.push_back("ProcessMessages");
    // The hook runs after the log line, so anything it logs comes after "ProcessMessages".
    if (onProcessMessages) onProcessMessages();
  }
  void ProcessWindowMessages() override { log.push_back("ProcessWindowMessages"); }
  bool Checked(ControlId control) const override {
    auto it = checked.find(control);
    return it != checked.end() && it->second;
  }
  std::string Text(ControlId control) const override {
    auto it = texts.find(control);
    return it == texts.end() ? std::string() : it->second;
  }
  void SetText(ControlId control, std::string_view text) override {
    // The log names the control by its design name, or "?" when MainFormDesign has no such
    // control; the text is stored either way.
    const ComponentDesign* designed = MainFormDesign().Find(control);
    log.push_back("SetText " + (designed ? std::string(designed->name) : "?") + "=" +
                  std::string(text));
    texts[control] = std::string(text);
  }
  std::int32_t AsInteger(ControlId control) const override {
    return ParseWholeNumber(Text(control));
  }
  char Drive() const override { return drive; }
  void SetDrive(char letter) override {
    log.push_back(std::string("SetDrive ") + letter);
    for (char d : drives)
      if (d == letter) drive = letter;
  }
  void SetProgressMax(std::int64_t max) override {
    log.push_back("Max " + std::to_string(max));
    progressMax = max;
  }
  void SetProgressPosition(std::int64_t position) override {
    log.push_back("Position " + std::to_string(position));
    progressPosition = position;
  }
  void Close() override {
    log.push_back("Close");
    closed = true;
  }
  bool AskQuestion(std::string_view caption, std::string_view message,
                   DefaultAnswer preselected = DefaultAnswer::Yes) override {
    // Each question takes one answer off the front; an empty queue answers No and has nothing to
    // pop. With answers {true}, the first question gets Yes and the second No.
    const bool yes = !answers.empty() && answers.front();
    if (!answers.empty()) answers.pop_front();
    // The "|No preselected" suffix appears only when No is the default, so the usual
    // Yes-preselected questions log shorter lines.
    log.push_back("Question " + std::string(caption) + "|" + std::string(message) + "|" +
                  (yes ? "Yes" : "No") +
                  (preselected == DefaultAnswer::No ? "|No preselected" : ""));
    return yes;
  }
  void ShowErrorBox(std::string_view caption, std::string_view message,
                    ErrorBoxKind kind) override {
    // The Error kind is logged as "ErrorBox", and every other kind as "Report".
    log.push_back(std::string(kind == ErrorBoxKind::Error ? "ErrorBox " : "Report ") +
                  std::string(caption) + "|" + std::string(message));
  }
  void LanguageChanged() override { log.push_back("LanguageChanged"); }
  // Only Close sets closed; calling closedHandler from a test does not.
  bool WasClosed() const override { return closed; }

  // The bound handlers, for the test to call as the user would.
  std::map<ControlId, std::function<void()>> clickHandlers;
  FolderChosenHandler folderChosen;
  std::function<void(int)> pageShown;
  std::function<void()> closedHandler;
  void OnClick(ControlId control, std::function<void()> handler) override {
    // A second OnClick for the same control replaces the first handler; a test acts as the user
    // through clickHandlers[control]().
    clickHandlers[control] = std::move(handler);
  }
  void OnFolderChosen(FolderChosenHandler handler) override { folderChosen = std::move(handler); }
  void OnPageShown(std::function<void(int)> handler) override { pageShown = std::move(handler); }
  void OnClosed(std::function<void()> handler) override { closedHandler = std::move(handler); }
};

}  // namespace setup::test
