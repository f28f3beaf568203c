// Next on the proxy page: the engine, verified before anything loads it, then the
// program archive and its upgrade, into the install folder.
#include "install/InstallSteps.h"
#include "platform/base/Exception.h"
#include "platform/base/SysUtils.h"
#include "platform/base/Translate.h"
#include "platform/log/SetupLog.h"
#include "transfer/EngineCheck.h"
#include "transfer/GetFile.h"
#include "transfer/Unzip.h"

namespace setup {
namespace {

// A running ordering program holds its files, and Windows would refuse to replace them
// half-way through the archives, leaving two versions mixed: nothing is fetched or written
// while one is held.
void RefuseProgramInUse(const FileSystem& files, const std::string& folder) {
  for (const char* name : {"KORVANEMAIN.EXE", "DelZip179.dll"}) {
    const std::string path = folder + name;
    if (!files.InUse(path)) continue;
    LogEvent(path + " is in use by another program; nothing is installed");
    throw Exception(Format(_(N_("%s is in gebruik door een ander programma. Sluit het "
                                "bestelprogramma en start Setup daarna opnieuw.")),
                           path));
  }
}

}  // namespace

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
    RefuseProgramInUse(files_, folder);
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
