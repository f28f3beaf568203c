// The wizard window on Windows: its view is the Win32 view.
#pragma once

#include "app/SetupWindow.h"
#include "platform/win32/Win32WizardView.h"

namespace setup {

Win32WizardView& Win32View(SetupWindow& window);

}  // namespace setup
