#include "wizard/MessageBoxes.h"

#include "platform/base/Translate.h"

namespace setup {

bool ShowQuestion(IWizardView& view, std::string_view message) {
  return view.AskQuestion(_(N_("WAARSCHUWING")), message);
}

void ShowError(IWizardView& view, std::string_view message) {
  view.ShowErrorBox(kApplicationTitle, message, ErrorBoxKind::Error);
}

std::string ErrorReportText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
    text += '.';
  return text;
}

void ShowErrorReport(IWizardView& view, std::string_view message) {
  view.ShowErrorBox(kApplicationTitle, ErrorReportText(message), ErrorBoxKind::Report);
}

}  // namespace setup
