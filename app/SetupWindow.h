// The wizard window put together: the Qt view built from the design, the logic over
// it, and every control's event bound to its handler.
#pragma once

#include <memory>

#include "platform/base/FileSystem.h"
#include "platform/qt/QtWizardView.h"
#include "wizard/LanguageChoice.h"
#include "wizard/Steps.h"
#include "wizard/ufrmMain.h"

namespace setup {

class SetupWindow {
 public:
  SetupWindow(const FileSystem& files, LanguagePlatform& languages, InstallationSteps& steps);

  QtWizardView& View() { return view_; }
  TfrmMain& Form() { return form_; }

 private:
  QtWizardView view_;
  TfrmMain form_;
};

}  // namespace setup
