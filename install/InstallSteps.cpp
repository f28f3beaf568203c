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
  if (!view.Checked("PROXY_USE")) return;
  components_.http.ProxyParams.ProxyServer = view.Text("PROXY_SERVER");
  components_.http.ProxyParams.ProxyPort = view.AsInteger("PROXY_POORT");
}

}  // namespace setup
