// The narrow interface between the wizard's navigation and the installation steps: the
// frame hands each step a context with the view and the abort path, and the steps do
// the work behind it.
#pragma once

#include <functional>
#include <string_view>

#include "platform/view/WizardView.h"

namespace setup {

class StepContext {
 public:
  virtual IWizardView& View() = 0;
  // Runs body as a guarded region: a failure that carries a message takes the abort
  // path, and the step goes on after the region.
  virtual void Guarded(const std::function<void()>& body) = 0;
  // The error box, for messages that are no failure of the step.
  virtual void ShowError(std::string_view message) = 0;

 protected:
  ~StepContext() = default;
};

class IInstallSteps {
 public:
  virtual ~IInstallSteps() = default;
  // The work of Next on the proxy page: install the program.
  virtual void InstallProgram(StepContext& context) = 0;
  // The work of Next on the data page: record the language, install or check the data
  // and make the desktop shortcut. False when the data location holds no data set; the
  // wizard then shows the data page again.
  virtual bool InstallData(StepContext& context) = 0;
};

}  // namespace setup
