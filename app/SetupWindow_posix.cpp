#include "app/SetupWindow_posix.h"
#include "app/WineEnvironment_posix.h"
#include "platform/qt/QtWizardView_posix.h"
#include "platform/qt/WindowIcon_posix.h"

namespace setup {

std::unique_ptr<IWizardView> MakeWizardView(const FormResource& design, FileSystem& files) {
  auto view = std::make_unique<QtWizardView>(design, files);
  view->setWindowIcon(SetupIcon());
  return view;
}

// Wine hosts the installed program: it makes the prefix when there is none.
std::unique_ptr<IWindowsEnvironment> MakeWindowsEnvironment(FileSystem& files, IWizardView& view) {
  return std::make_unique<WineEnvironment>(files, static_cast<QtWizardView&>(view));
}

QtWizardView& QtView(SetupWindow& window) {
  return static_cast<QtWizardView&>(window.View());
}

}  // namespace setup
