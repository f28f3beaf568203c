// The wizard's two message boxes and the default report of an error that no handler
// caught.
#pragma once

#include <string>
#include <string_view>

#include "platform/view/WizardView.h"

namespace setup {

// The application title: caption of the error box and of the default error report.
inline constexpr std::string_view kApplicationTitle = "Setup";

// Asks a yes/no question under the translated caption "WAARSCHUWING"; true for Yes.
bool ShowQuestion(IWizardView& view, std::string_view message,
                  DefaultAnswer preselected = DefaultAnswer::Yes);

// Shows the message unchanged in the error box.
void ShowError(IWizardView& view, std::string_view message);

// The message of the default error report: a full stop is added when the message is
// not empty and its last character sorts after the full stop.
std::string ErrorReportText(std::string_view message);

void ShowErrorReport(IWizardView& view, std::string_view message);

}  // namespace setup
