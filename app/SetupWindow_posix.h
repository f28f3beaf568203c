// The wizard window on Linux: its view is the Qt view.
#pragma once

#include "app/SetupWindow.h"
#include "platform/qt/QtWizardView_posix.h"

namespace setup {

QtWizardView& QtView(SetupWindow& window);

}  // namespace setup
