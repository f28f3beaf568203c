// Next on the data page: record the language, then install an empty data set or make
// sure the chosen location already holds one; the desktop shortcut follows.
#include "install/InstallSteps.h"
#include "platform/base/SysUtils.h"
#include "platform/base/Translate.h"
#include "platform/inifile/IniFile.h"
#include "platform/log/SetupLog.h"
#include "transfer/GetFile.h"
#include "transfer/Unzip.h"
#include "wizard/LanguageChoice.h"

namespace setup {

bool InstallSteps::InstallData(StepContext& context) {
  IWizardView& view = context.View();
  ApplyProxy(view);
  const std::string location = IncludeTrailingPathDelimiter(view.Text(control::kDataLocation));
  const std::string folder = InstallFolder(view.Drive());
  {
    TIniFile settings(files_, folder + "SETUP.INI");
    settings.WriteString("SETUP", "TAAL", RecordedLanguageCode(view));
    LogEvent("Settings file " + folder + "SETUP.INI: [SETUP] TAAL=" + RecordedLanguageCode(view));

    if (view.Checked(control::kDataOnThisPc)) {
      context.Guarded([&] {
        for (const char* sub : {"", "DATA", "MODELS", "ARTIKELS", "ARTIKELS\\FOTO"}) {
          const std::string dataFolder = location + sub;
          if (!files_.DirectoryExists(dataFolder)) files_.ForceDirectories(dataFolder);
        }
        GetFile(components_.http, files_, server_.downloadBaseUrl, "data.zip",
                location + "DATA\\data.zip");
        Unzip(components_.zip, files_, location + "DATA\\data.zip");
        settings.WriteString("SETUP", "DATA_DIRECTORY", location + "DATA");
        LogEvent("Settings file " + folder + "SETUP.INI: [SETUP] DATA_DIRECTORY=" + location +
                 "DATA");
      });
    } else if (!files_.FileExists(location + "DATA\\WINKEL.DAT")) {
      context.ShowError(_(N_("De opgegeven locatie bevat geen geldige gegevens.")));
      LogShortcutNotMade("the data location holds no data set; the data page is shown again");
      return false;
    }
  }
  MakeDesktopShortcut(view);
  return true;
}

}  // namespace setup
