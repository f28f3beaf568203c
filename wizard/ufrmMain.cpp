#include "wizard/ufrmMain.h"

#include <exception>
#include <string>
#include <utility>

#include "platform/base/Exception.h"
#include "platform/base/Translate.h"
#include "platform/log/SetupLog.h"
#include "wizard/FormDesign.h"
#include "wizard/MessageBoxes.h"

namespace setup {

TfrmMain::TfrmMain(IWizardView& view, IWindowLanguage& languages, IInstallSteps& steps,
                   IWindowsEnvironment& windows)
    : view_(view), languages_(languages), steps_(steps), windows_(windows) {}

void TfrmMain::FormCreate() {
  view_.ShowPage(kSelectTaal);
  view_.SetDrive('C');
  languages_.UseLanguage("nl");
  languages_.TranslateWindow();
}

void TfrmMain::btNEXTClick() {
  switch (view_.PageIndex()) {
    case kSelectTaal:
      if (const auto code = ChosenUiLanguage(view_)) languages_.UseLanguage(*code);
      languages_.RetranslateWindow();
      break;
    case kStart:
      if (!PrepareWindowsEnvironment()) return;
      break;
    case kLocatie:
      // Without a drive there is no install folder: rather than a step that fails on a
      // nameless drive, the user learns what is missing, and nothing is written.
      if (view_.Drive() == '\0') {
        ShowError(
            _(N_("Er is geen vaste schijf gevonden om het programma op te installeren. "
                 "Maak eerst een Wine-omgeving aan, bijvoorbeeld door winecfg uit te "
                 "voeren, en start Setup daarna opnieuw.")));
        return;
      }
      break;
    case kProxySettings:
      RunStep([this] {
        steps_.InstallProgram(*this);
        return true;
      });
      break;
    case kData: {
      bool completed = false;
      try {
        completed = RunStep([this] { return steps_.InstallData(*this); });
      } catch (const EAbort&) {
        throw;
      } catch (...) {
        // An error that no region caught (the settings file, the desktop's registry
        // value) would leave the busy page with Next on it, and Next would then show
        // Einde as if all went well: the Abort page stands behind the error's report.
        LogEvent("Abort page: the data step failed outside its guarded region");
        ShowFailurePage();
        throw;
      }
      if (!completed) {
        view_.ShowPage(kData);
        return;
      }
      break;
    }
    default:
      break;
  }
  view_.ShowPage(view_.PageIndex() + 1);
}

bool TfrmMain::RunStep(const std::function<bool()>& step) {
  view_.SetNextEnabled(false);
  view_.ShowPage(view_.PageIndex() + 1);
  view_.SetCursor(Cursor::HourGlass);
  bool completed = false;
  try {
    view_.ProcessMessages();
    // A window closed while the step was being shown starts no work.
    if (view_.WasClosed()) throw EAbort("The window was closed");
    completed = step();
  } catch (...) {
    LeaveBusyState();
    throw;
  }
  LeaveBusyState();
  return completed;
}

bool TfrmMain::PrepareWindowsEnvironment() {
  // The installed program runs under Wine, and its drives are the prefix's: an install
  // without them would be reported done and never start.
  if (!windows_.WineInstalled()) {
    ShowError(
        _(N_("Wine is niet geïnstalleerd. Het programma werkt alleen met Wine. "
             "Installeer eerst het pakket wine van uw distributie (bijvoorbeeld met: sudo apt "
             "install wine) en start Setup daarna opnieuw.")));
    return false;
  }
  if (windows_.PrefixExists()) return true;
  const std::string question = _(N_("Er is nog geen Windows-omgeving (Wine) op deze computer.")) +
                               "\r" + _(N_("Wilt u die nu laten aanmaken?"));
  if (!ShowQuestion(view_, question)) {
    ShowError(
        _(N_("Zonder Windows-omgeving kan het programma niet geïnstalleerd worden. "
             "Start Setup opnieuw en kies Ja, of maak de omgeving zelf aan met winecfg.")));
    return false;
  }
  // The progress page with a bar that only shows that work goes on: how long Wine takes
  // is not known beforehand. Its text says what really happens: nothing is downloaded.
  view_.SetNextEnabled(false);
  view_.ShowPage(kInstallMain);
  view_.SetText(control::kProgressText, _(N_("Wine maakt de Windows-omgeving aan.")));
  view_.SetProgressMax(0);
  view_.SetCursor(Cursor::HourGlass);
  bool made = false;
  try {
    made = windows_.MakePrefix();
  } catch (...) {
    LeaveEnvironmentPreparation();
    throw;
  }
  // Stopped by the user, the window stays where Cancel took it (Abort), or is gone.
  if (!made && windows_.PrefixStopped()) {
    view_.SetProgressMax(100);
    view_.SetText(control::kProgressText,
                  _(N_("De componenten worden gedownload en geïnstalleerd")));
    LeaveBusyState();
    return false;
  }
  LeaveEnvironmentPreparation();
  if (!made) {
    std::string message =
        _(N_("De Windows-omgeving kon niet aangemaakt worden. Voer winecfg uit om te zien "
             "wat er misloopt, en start Setup daarna opnieuw."));
    if (const std::string reason = windows_.PrefixFailure(); !reason.empty())
      message += "\r\r" + _(N_("Wine meldt:")) + "\r" + reason;
    ShowError(message);
    return false;
  }
  view_.SetDrive('C');
  return true;
}

void TfrmMain::LeaveEnvironmentPreparation() {
  view_.SetText(control::kProgressText, _(N_("De componenten worden gedownload en geïnstalleerd")));
  view_.SetProgressMax(100);
  view_.SetProgressPosition(0);
  view_.ShowPage(kStart);
  LeaveBusyState();
}

void TfrmMain::LeaveBusyState() {
  view_.SetCursor(Cursor::Default);
  view_.SetNextEnabled(true);
}

void TfrmMain::Guarded(const std::function<void()>& body) {
  // Every error that carries a message ends the region; std::exception covers the
  // run-time library's own (out of memory, file system) besides ours.
  try {
    body();
  } catch (const EAbort&) {
    throw;  // the user ended the step: no failure of it
  } catch (const Exception& error) {
    AbortPath(error.Message());
  } catch (const std::exception& error) {
    AbortPath(error.what());
  }
}

void TfrmMain::ShowFailurePage() {
  view_.ShowPage(view_.PageCount() - 1);
  view_.BringFinishToFront();
  view_.HideCancel();
}

void TfrmMain::AbortPath(std::string_view message) {
  ShowFailurePage();
  LogEvent("Abort page: " + std::string(message));
  setup::ShowError(view_, message);
}

void TfrmMain::ShowError(std::string_view message) {
  setup::ShowError(view_, message);
}

void TfrmMain::btCANCELClick() {
  const std::string question =
      _(N_("De installatie is niet voltooid.")) + "\r" + _(N_("Bent u zeker ?"));
  // No is preselected: a Return meant for the wizard's front button must not end the
  // installation.
  if (!ShowQuestion(view_, question, DefaultAnswer::No)) return;
  if (downloading_) {
    // A download would otherwise go on to its end, however slow the server: it ends
    // first, and the Abort page follows once the step has let go of its file.
    LogEvent("Cancelled by the user during a download: the download ends, Abort page");
    downloadCancelled_ = true;
    return;
  }
  LogEvent("Cancelled by the user: Abort page");
  ShowAbortPage();
}

void TfrmMain::ShowAbortPage() {
  view_.ShowPage(view_.PageCount() - 1);
  view_.HideCancel();
  view_.BringFinishToFront();
}

void TfrmMain::GegevensLocatieFolderChosen(const std::optional<std::string>& windowsFolder) {
  // Only a folder on one of the drives has a name the installation can use.
  if (windowsFolder)
    view_.SetText(control::kDataLocation, *windowsFolder);
  else
    ShowError(_(N_("De gekozen map ligt niet op een vaste schijf.")));
}

void TfrmMain::btFINISHClick() {
  view_.Close();
}

void TfrmMain::IdHTTPWorkBegin(int, std::int64_t workCountMax) {
  if (workCountMax > 0) view_.SetProgressMax(workCountMax);
}

void TfrmMain::IdHTTPWork(int, std::int64_t workCount) {
  view_.SetProgressPosition(workCount);
}

void TfrmMain::IdHTTPWaiting() {
  if (!downloadCancelled_) {
    downloading_ = true;
    try {
      // Drawing and the desktop's questions first, as long as a screen reader's
      // conversation lasts; then the user's clicks and keys.
      view_.ProcessWindowMessages();
      view_.ProcessMessages();
    } catch (...) {
      downloading_ = false;
      throw;
    }
    downloading_ = false;
  }
  if (downloadCancelled_) throw EAbort("Cancelled by the user");
}

void TfrmMain::IdHTTPWorkEnd(int) {
  view_.SetProgressPosition(0);
}

void TfrmMain::ZipMasterTotalProgress(std::int64_t, int perCent) {
  // Percent against a range of 100, whatever range the last download left behind, so
  // that the bar shows how far an extraction has come.
  view_.SetProgressMax(100);
  view_.SetProgressPosition(perCent);
}

void TfrmMain::Dispatch(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const EAbort&) {
    if (std::exchange(downloadCancelled_, false) && !view_.WasClosed()) ShowAbortPage();
  } catch (const Exception& error) {
    ShowErrorReport(view_, error.Message());
  } catch (const std::exception& error) {
    ShowErrorReport(view_, error.what());
  }
}

}  // namespace setup
