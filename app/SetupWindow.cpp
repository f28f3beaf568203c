#include "app/SetupWindow.h"

#include "wizard/FormDesign.h"

namespace setup {

SetupWindow::SetupWindow(const FileSystem& files, LanguagePlatform& languages,
                         InstallationSteps& steps)
    : view_(MainFormDesign(), files), form_(view_, languages, steps) {
  auto bind = [this](const char* control, void (TfrmMain::*handler)()) {
    view_.OnClick(control,
                  [this, handler] { form_.Dispatch([this, handler] { (form_.*handler)(); }); });
  };
  bind("btNEXT", &TfrmMain::btNEXTClick);
  bind("btCANCEL", &TfrmMain::btCANCELClick);
  bind("btFINISH", &TfrmMain::btFINISHClick);
  bind("rbSERVER", &TfrmMain::rbSERVERClick);
  bind("rbWORKSTATION", &TfrmMain::rbSERVERClick);
  form_.FormCreate();
}

}  // namespace setup
