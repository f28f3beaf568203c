// Next on the data page: record the language, then install an empty data set or make
// sure the chosen location already holds one; the desktop shortcut follows.
#include "install/DataLocation.h"
#include "install/InstallSteps.h"
#include "platform/base/NoCase.h"
#include "platform/base/SysUtils.h"
#include "platform/base/Translate.h"
#include "platform/inifile/IniFile.h"
#include "platform/log/SetupLog.h"
#include "transfer/GetFile.h"
#include "transfer/Unzip.h"
#include "wizard/LanguageChoice.h"
#include "wizard/MessageBoxes.h"

namespace setup {

namespace {

// What the user is told of a location that is refused, and what to type instead.
std::string RefusalMessage(const CheckedLocation& checked, std::string_view typed) {
  switch (checked.refusal) {
    case LocationRefusal::NetworkPath:
      return Format(_(N_("De opgegeven locatie %s is een netwerkpad. Setup installeert de "
                         "gegevens alleen op een schijf met een letter. Koppel de gedeelde map "
                         "eerst aan een stationsletter (in de Verkenner: Netwerkverbinding "
                         "maken), en geef dan de locatie op met die letter, zoals Z:\\.")),
                    typed);
    case LocationRefusal::OutsideCodePage:
      return Format(_(N_("De opgegeven locatie bevat het teken %s (%s), dat de codetabel %s van "
                         "dit systeem niet kent: het programma zou die map niet terugvinden. "
                         "Kies een locatie zonder dat teken.")),
                    checked.character, CodePointName(checked.character), SettingsCodePageName());
    case LocationRefusal::TooLong:
      return Format(_(N_("De opgegeven locatie is te lang: %d tekens. Het programma kan zijn "
                         "gegevens alleen lezen in een locatie van hoogstens %d tekens. Kies een "
                         "kortere locatie.")),
                    static_cast<std::int64_t>(checked.length),
                    static_cast<std::int64_t>(kMaxDataLocationLength));
    default:
      return _(
          N_("De opgegeven locatie is geen map die Windows kan aanmaken. Geef een volledig "
             "pad op, zoals C:\\KORVANEMAIN\\, zonder de tekens < > : \" | ? * en zonder "
             "mapnamen die op een punt of een spatie eindigen."));
  }
}

// The data folder that the settings file already names, when a data set lies there.
std::optional<std::string> RecordedDataSet(const FileSystem& files, const std::string& settings) {
  const TIniFile existing(files, settings);
  auto recorded = existing.ReadString("SETUP", "DATA_DIRECTORY");
  if (!recorded) return std::nullopt;
  while (recorded->ends_with('\\') || recorded->ends_with('/')) recorded->pop_back();
  if (recorded->empty() || !files.FileExists(*recorded + "\\WINKEL.DAT")) return std::nullopt;
  return recorded;
}

// The same folder, whatever way each is written.
bool SameFolder(const FileSystem& files, const std::string& recorded, const std::string& folder) {
  const auto normalised = NormalisedDataLocation(files, recorded);
  return EqualsNoCase(normalised.value_or(IncludeTrailingPathDelimiter(recorded)), folder);
}

}  // namespace

bool InstallSteps::InstallData(StepContext& context) {
  IWizardView& view = context.View();
  ApplyProxy(view);
  // The folder is recorded for the installed program, which must find the data where
  // they were put: a text that Windows would read as another folder, or that the program
  // could not use, is refused before anything is written.
  const std::string typed = view.Text(control::kDataLocation);
  const CheckedLocation checked = CheckDataLocation(files_, typed);
  if (checked.refusal != LocationRefusal::None) {
    context.ShowError(RefusalMessage(checked, typed));
    static constexpr const char* kReasons[] = {"", "no folder Windows can hold", "a network path",
                                               "a character the code page lacks", "too long"};
    LogShortcutNotMade(std::string("the data location is refused (") +
                       kReasons[static_cast<int>(checked.refusal)] +
                       "); the data page is shown again");
    return false;
  }
  const std::string& location = checked.folder;
  const std::string folder = InstallFolder(view.Drive());
  bool installData = view.Checked(control::kDataOnThisPc);
  // An earlier run may have put the shop's data elsewhere: installing an empty data set
  // here would point the program away from them, and nothing would point to them again.
  if (installData) {
    if (const auto recorded = RecordedDataSet(files_, folder + "SETUP.INI");
        recorded && !SameFolder(files_, *recorded, location + "DATA\\")) {
      const std::string question =
          Format(_(N_("Het programma gebruikt nu de gegevens in %s. Met deze keuze krijgt het "
                      "een lege gegevensset in %s, en ziet het de bestaande gegevens niet meer.")),
                 *recorded, location + "DATA") +
          "\r" + _(N_("Wilt u toch een lege gegevensset installeren?"));
      if (!ShowQuestion(view, question, DefaultAnswer::No)) {
        // The location as a user types it: the folder that holds DATA.
        std::string parent = ExtractFilePath(*recorded);
        if (parent.size() > 1 && parent.back() == '\\' && parent[parent.size() - 2] != ':')
          parent.pop_back();
        view.SetText(control::kDataLocation, parent);
        LogShortcutNotMade(
            "the user keeps the data set the settings file names; the data page "
            "is shown again");
        return false;
      }
    }
  }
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
