// Next on the data page: record the language, then install an empty data set or make
// sure the chosen location already holds one; the desktop shortcut follows.
#include "install/DataLocation.h"
#include "install/InstallSteps.h"
#include "platform/base/SysUtils.h"
#include "platform/base/Translate.h"
#include "platform/inifile/IniFile.h"
#include "platform/log/SetupLog.h"
#include "transfer/GetFile.h"
#include "transfer/Unzip.h"
#include "wizard/LanguageChoice.h"
#include "wizard/MessageBoxes.h"

namespace setup {

bool InstallSteps::InstallData(StepContext& context) {
  IWizardView& view = context.View();
  ApplyProxy(view);
  // The folder is recorded for the installed program, which must find the data where
  // they were put: a text that Windows would read as another folder is refused before
  // anything is written.
  const auto normalised = NormalisedDataLocation(files_, view.Text(control::kDataLocation));
  if (!normalised) {
    context.ShowError(
        _(N_("De opgegeven locatie is geen map die Windows kan aanmaken. Geef een volledig pad "
             "op, zoals C:\\KORVANEMAIN\\, zonder de tekens < > : \" | ? * en zonder "
             "mapnamen die op een punt of een spatie eindigen.")));
    LogShortcutNotMade(
        "the data location is no folder Windows can hold; the data page is "
        "shown again");
    return false;
  }
  const std::string location = *normalised;
  const std::string folder = InstallFolder(view.Drive());
  bool installData = view.Checked(control::kDataOnThisPc);
  // A second run (a repair, an upgrade) preselects installing the data: the user's shop
  // would be replaced by the empty data set without a word.
  if (installData && files_.FileExists(location + "DATA\\WINKEL.DAT")) {
    const std::string question =
        _(N_("De opgegeven locatie bevat al gegevens. Die worden vervangen door een lege "
             "gegevensset.")) +
        "\r" + _(N_("Wilt u de bestaande gegevens vervangen?"));
    installData = ShowQuestion(view, question, DefaultAnswer::No);
  }
  {
    TIniFile settings(files_, folder + "SETUP.INI");
    settings.WriteString("SETUP", "TAAL", RecordedLanguageCode(view));
    LogEvent("Settings file " + folder + "SETUP.INI: [SETUP] TAAL=" + RecordedLanguageCode(view));

    if (installData) {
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
