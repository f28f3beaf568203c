/*
 * Windows versions of the two factories. The view is always the Win32 view, so the cast in
 * Win32View always holds, and the environment reports Wine and the prefix as present.
 */
#include "app/SetupWindow_win.h"

namespace setup {
namespace {

// Windows is its own environment: there is no prefix to make.
class NativeWindowsEnvironment final : public IWindowsEnvironment {
 public:
  // All three answers are yes, so nothing asked of this environment ever reports a missing prefix
  // or fails to make one.
  bool WineInstalled() const override { return true; }
  bool PrefixExists() const override { return true; }
  bool MakePrefix() override { return true; }
};

}  // namespace

std::unique_ptr<IWizardView> MakeWizardView(const FormResource& design, FileSystem& files) {
  return std::make_unique<Win32WizardView>(design, files);
}

std::unique_ptr<IWindowsEnvironment> MakeWindowsEnvironment(FileSystem&, IWizardView&) {
  return std::make_unique<NativeWindowsEnvironment>();
}

Win32WizardView& Win32View(SetupWindow& window) {
  return static_cast<Win32WizardView&>(window.View());
}

}  // namespace setup
