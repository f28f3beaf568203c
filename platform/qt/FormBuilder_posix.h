// Builds a designed window on Qt Widgets: every visual control of the design table at
// its place with its texts and looks, the pages inside their container, and the tab
// chain. The widgets it makes are found afterwards by the identity the design gives.
#pragma once

#include <QWidget>
#include <functional>
#include <map>

#include "platform/base/FileSystem.h"
#include "platform/view/FormResource.h"

namespace setup {

using FormWidgets = std::map<ControlId, QWidget*>;

// The property that marks a heading of the design on its widget.
inline constexpr char kHeadingProperty[] = "setupHeading";

// Builds design onto form (the form itself included); a click on any button of the
// design calls onClick with the button's identity.
FormWidgets BuildForm(const FormResource& design, const FileSystem& files, QWidget* form,
                      const std::function<void(ControlId)>& onClick);

}  // namespace setup
