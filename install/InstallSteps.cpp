/*
 * Builds the steps from the window's components and server settings, names the install folder on a
 * drive, and copies the proxy page's choices into the HTTP client.
 */
#include "install/InstallSteps.h"

#include "platform/base/NoCase.h"

namespace setup {

InstallSteps::InstallSteps(const FileSystem& files, StepComponents components,
                           ServerSettings server)
    : files_(files), components_(components), server_(std::move(server)) {}

std::string InstallFolder(char drive) {
  return std::string(1, AsciiUpper(drive)) + ":\\KORVANEMAIN\\";
}

void InstallSteps::ApplyProxy(const IWizardView& view) {
  // Unchecked, the client's proxy settings are left untouched.
  if (!view.Checked(control::kUseProxy)) return;
  components_.http.ProxyParams.ProxyServer = view.Text(control::kProxyServer);
  components_.http.ProxyParams.ProxyPort = view.AsInteger(control::kProxyPort);
}

}  // namespace setup
