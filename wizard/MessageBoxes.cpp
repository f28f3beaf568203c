/*
 * Wraps the view's question and error boxes so that each box's text, and a question's answer,
 * reaches the setup log; the error report adds a closing full stop first.
 */
#include "wizard/MessageBoxes.h"

#include "platform/base/Translate.h"
#include "platform/log/SetupLog.h"

namespace setup {

bool ShowQuestion(IWizardView& view, std::string_view message, DefaultAnswer preselected) {
  const bool yes = view.AskQuestion(_(N_("WAARSCHUWING")), message, preselected);
  LogEvent("Question box: " + std::string(message) + (yes ? " - Yes" : " - No"));
  return yes;
}

void ShowError(IWizardView& view, std::string_view message) {
  LogEvent("Error box: " + std::string(message));
  view.ShowErrorBox(kApplicationTitle, message, ErrorBoxKind::Error);
}

std::string ErrorReportText(std::string_view message) {
  std::string text(message);
  // Bytes compare as unsigned: "Failed" ends in 'd', which sorts after '.', so it becomes
  // "Failed."; a trailing '.' or space stays as it is.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
    text += '.';
  return text;
}

void ShowErrorReport(IWizardView& view, std::string_view message) {
  LogEvent("Error report: " + ErrorReportText(message));
  view.ShowErrorBox(kApplicationTitle, ErrorReportText(message), ErrorBoxKind::Report);
}

}  // namespace setup
