// The design of the wizard window: every component of every page with its place,
// texts and looks, in the design language (Dutch).
#pragma once

#include "platform/view/FormResource.h"

namespace setup {

// Wizard page indexes.
enum Page : int {
  kSelectTaal = 0,
  kStart = 1,
  kLocatie = 2,
  kProxySettings = 3,
  kInstallMain = 4,
  kData = 5,
  kInstallData = 6,
  kEinde = 7,
  kAbort = 8,
};

const FormResource& MainFormDesign();

}  // namespace setup
