// The desktop shortcut step on Windows: the registry is the system's own, and the
// shortcut is all there is to make.
#include "install/DesktopShortcutPlatform.h"

namespace setup {

std::optional<std::string> ShellDesktopFolder(const FileSystem& files) {
  return DesktopFolderInRegistry(files);
}

void AfterShortcutStep(const FileSystem&, const std::string&, IWizardView&) {}

}  // namespace setup
