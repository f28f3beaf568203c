// Next on the proxy page: the engine, verified before anything loads it, then the
// program archive and its upgrade, into the install folder.
#include "install/InstallSteps.h"
#include "platform/log/SetupLog.h"
#include "transfer/EngineCheck.h"
#include "transfer/GetFile.h"
#include "transfer/Unzip.h"

namespace setup {

void InstallSteps::InstallProgram(StepContext& context) {
  IWizardView& view = context.View();
  ApplyProxy(view);
  const std::string folder = InstallFolder(view.Drive());
  view.SetText(control::kDataLocation, folder);
  // A folder that cannot be made shows up as the engine file that cannot be created.
  const bool existed = files_.DirectoryExists(folder);
  const bool made = !existed && files_.ForceDirectories(folder);
  LogEvent("Install folder " + folder +
           (existed ? " exists"
            : made  ? " created"
                    : " could not be created"));

  context.Guarded([&] {
    const std::string& base = server_.downloadBaseUrl;
    GetFile(components_.http, files_, base, "DelZip179.dll", folder + "DelZip179.dll");
    VerifyEngine(files_, folder + "DelZip179.dll", server_.engineDigest);
    components_.zip.SetDLLDirectory(folder);
    GetFile(components_.http, files_, base, "main.zip", folder + "main.zip");
    Unzip(components_.zip, files_, folder + "main.zip");
    GetFile(components_.http, files_, base, "upgrade.zip", folder + "upgrade.zip");
    Unzip(components_.zip, files_, folder + "upgrade.zip");
  });
}

}  // namespace setup
