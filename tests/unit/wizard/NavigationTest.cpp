/*
 * Drives the wizard form through a fake view, recording steps, a recording language hook and a
 * scripted Wine environment, and checks page changes, button state and the view's log after each
 * click. A Wizard bundles the fakes with a TfrmMain wired to them, and clicks go through
 * form.Dispatch as the window's events would. ScriptedSteps and ScriptedWindows take their outcome
 * from fields a test sets before pressing Next, and write into the same view log, so their calls
 * appear in order among the form's own view calls. Most tests call TakeLog first to drop what
 * earlier clicks logged, then compare the exact sequence one click produced.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/base/Exception.h"
#include "support/FakeWizardView.h"
#include "wizard/FormDesign.h"
#include "wizard/MessageBoxes.h"
#include "wizard/ufrmMain.h"

namespace setup {
namespace {

using test::FakeWizardView;
using ::testing::ElementsAre;
using ::testing::StartsWith;

// How a scripted step ends: Inside means an error thrown within context.Guarded, Outside means one
// thrown past it, EndEarly is the data step's own error box and false return.
enum class Outcome {
  Complete,
  FailInside,
  FailOutside,
  EndEarly,
  FailInsideThenOutside,
  ForeignError
};

// Steps that behave as a test tells them to, doing what the real steps do to the view
// at the points that matter to the frame.
class ScriptedSteps : public IInstallSteps {
 public:
  Outcome program = Outcome::Complete;
  Outcome data = Outcome::Complete;
  int programRuns = 0, dataRuns = 0;

  // Sets the data location text first so the log proves the step started before any failure.
  void InstallProgram(StepContext& context) override {
    ++programRuns;
    context.View().SetText(control::kDataLocation, "program");
    Run(context, program, false);
  }
  // Returns false only for EndEarly; every other outcome returns true unless Run throws first.
  bool InstallData(StepContext& context) override {
    ++dataRuns;
    context.View().SetText(control::kDataLocation, "data");
    if (data == Outcome::EndEarly) {
      context.ShowError("no data here");
      return false;
    }
    Run(context, data, true);
    return true;
  }

 private:
  // FailOutside throws before Guarded is ever entered; ForeignError returns right after its
  // Guarded call, so it brings no Finish button forward; the two Inside outcomes and Complete go
  // on to the shortcut and the final check. FailInsideThenOutside therefore reports its caught
  // error and then throws a second, uncaught one.
  static void Run(StepContext& context, Outcome outcome, bool makesShortcut) {
    switch (outcome) {
      case Outcome::FailOutside:
        throw EIniFileException("Unable to write to C:\\KORVANEMAIN\\SETUP.INI");
      case Outcome::ForeignError:
        context.Guarded([] { throw std::runtime_error("out of memory"); });
        return;
      case Outcome::FailInside:
      case Outcome::FailInsideThenOutside:
        context.Guarded([] { throw Exception("HTTP/1.1 404 Not Found"); });
        break;
      default:
        context.Guarded([] {});
        break;
    }
    if (makesShortcut) context.View().BringFinishToFront();
    if (outcome == Outcome::FailInsideThenOutside)
      throw ERegistryException("Invalid data type for 'Desktop'");
  }
};

// Records each call as a string instead of translating, so tests can assert the order of Use and
// Translate calls.
class NoLanguages : public IWindowLanguage {
 public:
  std::vector<std::string> calls;
  void UseLanguage(const std::string& code) override { calls.push_back("Use " + code); }
  void TranslateWindow() override { calls.push_back("Translate"); }
  void RetranslateWindow() override { calls.push_back("Retranslate"); }
};

// Wine as the test sets it up; making the prefix writes the view's state into its log.
class ScriptedWindows : public IWindowsEnvironment {
 public:
  explicit ScriptedWindows(FakeWizardView& view) : view_(view) {}
  // Defaults describe an installed Wine with a made prefix, so only tests about the Start page
  // change them.
  bool wine = true, prefix = true, makes = true;
  bool throws = false;
  bool stopped = false;  // the user cancelled while Wine worked
  std::string failure;   // what Wine said when it failed
  int made = 0;
  bool WineInstalled() const override { return wine; }
  bool PrefixExists() const override { return prefix; }
  bool PrefixStopped() const override { return stopped; }
  std::string PrefixFailure() const override { return failure; }
  // Logs into the view's log so MakePrefix shows among the progress page's calls. On success the
  // drive list becomes C and Z, which is what lets the form pick drive C afterwards; the prefix
  // field follows makes, so a later PrefixExists sees the result.
  bool MakePrefix() override {
    ++made;
    view_.log.push_back("MakePrefix");
    if (throws) throw Exception("out of memory");
    prefix = makes;
    if (makes) view_.drives = {'C', 'Z'};
    return makes;
  }

 private:
  FakeWizardView& view_;
};

// Members are built in declaration order, so view exists before windows takes a reference to it,
// and all four exist before form is built from them.
struct Wizard {
  FakeWizardView view;
  NoLanguages languages;
  ScriptedSteps steps;
  ScriptedWindows windows{view};
  TfrmMain form{view, languages, steps, windows};

  Wizard() { form.FormCreate(); }
  // Presses Next until the page index reaches the target; a step that moves past the target ends
  // the loop there too, and a page that never advances would loop forever.
  void GoTo(int page) {
    while (view.page < page) form.Dispatch([this] { form.btNEXTClick(); });
  }
  void Next() {
    form.Dispatch([this] { form.btNEXTClick(); });
  }
  // The answer is queued before the click because the fake view pops it when the form asks its
  // question.
  void Cancel(bool answer) {
    view.answers.push_back(answer);
    form.Dispatch([this] { form.btCANCELClick(); });
  }
};

TEST(Navigation, CreationShowsTheFirstPageWithDriveCAndTranslates) {
  Wizard w;
  EXPECT_EQ(w.view.page, kSelectTaal);
  // SetDrive C comes from the fake view's default drive list, since no prefix has to be made here.
  EXPECT_THAT(w.view.log, ElementsAre("ShowPage 0", "SetDrive C"));
  EXPECT_THAT(w.languages.calls, ElementsAre("Use nl", "Translate"));
}

// A prefix without drives: Next on Locatie says what to do and stays, and no step runs.
TEST(Navigation, NoDriveKeepsLocatieAndSaysWhatToDo) {
  Wizard w;
  // Clearing the list and the current drive leaves no drive to choose; Start is passed without
  // making a prefix because the scripted prefix exists.
  w.view.drives.clear();
  w.view.drive = '\0';
  w.GoTo(kLocatie);
  w.view.TakeLog();
  w.Next();
  EXPECT_EQ(w.view.page, kLocatie);
  ASSERT_EQ(w.view.log.size(), 1u);
  EXPECT_THAT(w.view.log[0], ::testing::StartsWith("ErrorBox Setup|Er is geen vaste schijf"));
  EXPECT_THAT(w.view.log[0], ::testing::HasSubstr("winecfg"));
  EXPECT_EQ(w.steps.programRuns, 0);
  EXPECT_TRUE(w.view.nextEnabled);
  // Once a drive is there, Next goes on as ever.
  w.view.drive = 'D';
  w.Next();
  EXPECT_EQ(w.view.page, kProxySettings);
}

// Leaving the Start page is where Wine must be there and its prefix made, before the
// drive list is shown and anything is installed.
TEST(Navigation, StartPageMakesSureOfWineAndItsPrefix) {
  struct Case {
    const char* name;
    bool wine, prefix, answer, makes;
    int pageAfter;
    std::vector<std::string> log;  // after Next on Start
    // Defaults keep the earlier rows short; only the last two rows set a failure text or a stop.
    bool stopped = false;
    std::string failure = {};
  };
  // The fake logs a question as title, text and answer joined by bars, and each expected entry is
  // matched as a prefix of the log line.
  const std::string question =
      "Question WAARSCHUWING|Er is nog geen Windows-omgeving (Wine) op deze computer.\r"
      "Wilt u die nu laten aanmaken?|";
  // The progress page says what Wine does, and says again what it says for a step after.
  const std::vector<std::string> making = {"Next off",
                                           "ShowPage 4",
                                           "SetText Label16=Wine maakt de Windows-omgeving aan.",
                                           "Max 0",
                                           "Cursor hourglass",
                                           "MakePrefix",
                                           "SetText Label16=De componenten worden gedownload",
                                           "Max 100",
                                           "Position 0",
                                           "ShowPage 1",
                                           "Cursor default",
                                           "Next on"};
  // Stopped by the user: the page Cancel showed stays, and no box follows.
  const std::vector<std::string> stopped = {"Next off",
                                            "ShowPage 4",
                                            "SetText Label16=Wine maakt de Windows-omgeving aan.",
                                            "Max 0",
                                            "Cursor hourglass",
                                            "MakePrefix",
                                            "Max 100",
                                            "SetText Label16=De componenten worden gedownload",
                                            "Cursor default",
                                            "Next on"};
  // Takes its first list by value so the shared prefix lists can be extended per case without
  // being changed.
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"ready", true, true, false, true, kLocatie, {"ShowPage 2"}},
      {"no wine", false, true, true, true, kStart, {"ErrorBox Setup|Wine is niet"}},
      {"no wine, no prefix", false, false, true, true, kStart, {"ErrorBox Setup|Wine is niet"}},
      {"declined",
       true,
       false,
       false,
       true,
       kStart,
       {question + "No", "ErrorBox Setup|Zonder Windows-omgeving"}},
      {"made", true, false, true, true, kLocatie,
       with(with({question + "Yes"}, making), {"SetDrive C", "ShowPage 2"})},
      {"failed", true, false, true, false, kStart,
       with(with({question + "Yes"}, making), {"ErrorBox Setup|De Windows-omgeving kon niet"})},
      {"failed, as Wine says", true, false, true, false, kStart,
       with(with({question + "Yes"}, making), {"ErrorBox Setup|De Windows-omgeving kon niet"}),
       false, "wine: /home/an is not writable"},
      {"stopped", true, false, true, false, kInstallMain, with({question + "Yes"}, stopped), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Wizard w;
    w.windows.wine = c.wine;
    w.windows.prefix = c.prefix;
    w.windows.makes = c.makes;
    w.windows.stopped = c.stopped;
    w.windows.failure = c.failure;
    // With no prefix the drives start empty, so a SetDrive C after making proves the drive came
    // from MakePrefix.
    if (!c.prefix) {
      w.view.drives.clear();
      w.view.drive = '\0';
    }
    w.GoTo(kStart);
    w.view.TakeLog();
    w.view.answers.push_back(c.answer);
    w.Next();
    auto log = w.view.TakeLog();
    ASSERT_EQ(log.size(), c.log.size()) << ::testing::PrintToString(log);
    // StartsWith lets long error texts be checked by their opening words only.
    for (std::size_t i = 0; i < log.size(); ++i) EXPECT_THAT(log[i], StartsWith(c.log[i]));
    if (!c.failure.empty()) {
      EXPECT_THAT(log.back(), ::testing::EndsWith("\r\rWine meldt:\r" + c.failure));
    }
    EXPECT_EQ(w.view.page, c.pageAfter);
    // Compares a bool with the count: exactly one MakePrefix call is expected when the user
    // agreed, Wine is there and the prefix was missing, and none otherwise.
    EXPECT_EQ(w.windows.made, c.answer && c.wine && !c.prefix);
    EXPECT_EQ(w.view.cursor, Cursor::Default);
    EXPECT_TRUE(w.view.nextEnabled);
    EXPECT_EQ(w.steps.programRuns, 0);
    if (c.pageAfter == kLocatie) {
      EXPECT_EQ(w.view.drive, 'C');
    }
  }
}

// An error while Wine works leaves the busy state behind and reaches the default report.
TEST(Navigation, AnErrorWhileMakingThePrefixLeavesTheBusyState) {
  Wizard w;
  w.windows.prefix = false;
  // MakePrefix now throws after logging, so the test checks the busy state is undone: default
  // cursor, Next enabled and the bar's maximum back at 100.
  w.windows.throws = true;
  w.GoTo(kStart);
  w.view.answers.push_back(true);
  w.Next();
  EXPECT_EQ(w.view.page, kStart);
  EXPECT_EQ(w.view.cursor, Cursor::Default);
  EXPECT_TRUE(w.view.nextEnabled);
  EXPECT_EQ(w.view.progressMax, 100);
  // ErrorReportText adds the full stop because the text ends in a letter.
  EXPECT_THAT(w.view.log.back(), StartsWith("Report Setup|out of memory."));
}

struct Transition {
  const char* name;
  int from;
  Outcome program, data;
  int pageAfter;
  FrontButton front;
  bool cancelVisible;
  // Whether any log line starts with Report, the prefix the fake gives the default error report.
  bool errorReport;  // the default error report was shown
};

TEST(Navigation, NextFollowsTheTransitionTable) {
  // N and F name which button the fake view shows in front after the click.
  const auto N = FrontButton::Next, F = FrontButton::Finish;
  const auto ok = Outcome::Complete;
  const Transition table[] = {
      {"SelectTaal", 0, ok, ok, 1, N, true, false},
      {"Start", 1, ok, ok, 2, N, true, false},
      {"Locatie", 2, ok, ok, 3, N, true, false},
      {"program installed", 3, ok, ok, 5, N, true, false},
      {"program step failure caught", 3, Outcome::FailInside, ok, 8, F, false, false},
      {"program uncaught error", 3, Outcome::FailOutside, ok, 4, N, true, true},
      {"program foreign error caught", 3, Outcome::ForeignError, ok, 8, F, false, false},
      {"data step completed", 5, ok, ok, 7, F, true, false},
      {"data step failure caught", 5, ok, Outcome::FailInside, 8, F, false, false},
      {"data location holds no data", 5, ok, Outcome::EndEarly, 5, N, true, false},
      {"data uncaught error", 5, ok, Outcome::FailOutside, 8, F, false, true},
      {"data uncaught after abort path", 5, ok, Outcome::FailInsideThenOutside, 8, F, false, true},
      {"Einde", 7, ok, ok, 8, F, true, false},
      {"Abort", 8, ok, ok, 8, F, false, false},
  };
  // A fresh Wizard per row, so no outcome or page from an earlier row carries over.
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    Wizard w;
    if (row.from == kAbort) {
      // Abort is not reached by Next, so a confirmed Cancel takes the wizard there.
      w.Cancel(true);
    } else {
      w.GoTo(row.from);
    }
    ASSERT_EQ(w.view.page, row.from);
    w.steps.program = row.program;
    w.steps.data = row.data;
    w.view.TakeLog();
    w.Next();
    EXPECT_EQ(w.view.page, row.pageAfter);
    EXPECT_EQ(w.view.front, row.front);
    EXPECT_EQ(w.view.cancelVisible, row.cancelVisible);
    EXPECT_TRUE(w.view.nextEnabled);
    EXPECT_EQ(w.view.cursor, Cursor::Default);
    const bool reported =
        std::any_of(w.view.log.begin(), w.view.log.end(),
                    [](const std::string& l) { return l.rfind("Report ", 0) == 0; });
    EXPECT_EQ(reported, row.errorReport);
  }
}

TEST(Navigation, CancelLeadsToAbortOnYesOnlyFromEveryPage) {
  // Runs every page from 0 to kAbort, each with a Yes and a No answer.
  for (int page = 0; page <= kAbort; ++page) {
    for (bool yes : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "page " << page << (yes ? " Yes" : " No"));
      Wizard w;
      // Next cannot reach Abort and stops after Einde, so the target is capped; a target that a
      // step skips, such as 6 after the data step, ends one page further.
      w.GoTo(std::min(page, static_cast<int>(kEinde)));
      if (page == kAbort) w.Cancel(true);
      const int before = w.view.page;
      const auto frontBefore = w.view.front;
      const bool cancelBefore = w.view.cancelVisible;
      w.view.TakeLog();
      w.Cancel(yes);
      // The form asks with No preselected, which the fake records at the end of the line.
      const std::string question =
          "Question WAARSCHUWING|De installatie is niet voltooid.\rBent u zeker ?|" +
          std::string(yes ? "Yes" : "No") + "|No preselected";
      // Yes always leads to the same three view calls, even when the wizard was already on Abort.
      if (yes) {
        EXPECT_THAT(w.view.log, ElementsAre(question, "ShowPage 8", "HideCancel", "FinishToFront"));
        EXPECT_EQ(w.view.page, kAbort);
        EXPECT_EQ(w.view.front, FrontButton::Finish);
        EXPECT_FALSE(w.view.cancelVisible);
      } else {
        EXPECT_THAT(w.view.log, ElementsAre(question));
        EXPECT_EQ(w.view.page, before);
        EXPECT_EQ(w.view.front, frontBefore);
        EXPECT_EQ(w.view.cancelVisible, cancelBefore);
      }
    }
  }
}

TEST(Navigation, StepFrameAndAbortPathRunInTheirOrder) {
  Wizard w;
  w.GoTo(kProxySettings);
  w.steps.program = Outcome::FailInside;
  w.view.TakeLog();
  w.Next();
  // Shows the step frame's order: busy state first, messages processed once before the step runs,
  // the abort page set up before the error box, and the busy state undone only after the box is
  // closed.
  EXPECT_THAT(w.view.log,
              ElementsAre("Next off", "ShowPage 4", "Cursor hourglass", "ProcessMessages",
                          "SetText GegevensLocatie=program", "ShowPage 8", "FinishToFront",
                          "HideCancel", "ErrorBox Setup|HTTP/1.1 404 Not Found", "Cursor default",
                          "Next on", "ShowPage 9"));
}

TEST(Navigation, ErrorBoxIsShownWhileTheBusyStateIsStillOn) {
  Wizard w;
  w.GoTo(kData);
  w.steps.data = Outcome::EndEarly;
  w.view.TakeLog();
  w.Next();
  // EndEarly's box appears while the cursor is still the hourglass, and the data page is shown
  // again after the busy state ends.
  EXPECT_THAT(w.view.log,
              ElementsAre("Next off", "ShowPage 6", "Cursor hourglass", "ProcessMessages",
                          "SetText GegevensLocatie=data", "ErrorBox Setup|no data here",
                          "Cursor default", "Next on", "ShowPage 5"));
  // Another try runs the data step anew and can reach the end.
  w.steps.data = Outcome::Complete;
  // The data step runs again from the same page, so dataRuns counts both attempts.
  w.Next();
  EXPECT_EQ(w.steps.dataRuns, 2);
  EXPECT_EQ(w.view.page, kEinde);
}

TEST(Navigation, UncaughtErrorLeavesTheBusyStateThenReports) {
  Wizard w;
  w.GoTo(kData);
  w.steps.data = Outcome::FailInsideThenOutside;
  w.view.TakeLog();
  w.Next();
  const auto& log = w.view.log;
  // Only the last six entries matter here, after the step's earlier caught-error entries.
  ASSERT_GE(log.size(), 6u);
  EXPECT_THAT(std::vector<std::string>(log.end() - 6, log.end()),
              ElementsAre("Cursor default", "Next on", "ShowPage 8", "FinishToFront", "HideCancel",
                          "Report Setup|Invalid data type for 'Desktop'"));
}

// A data step that failed where no region caught it ends on the Abort page, behind the
// report, and no Next can lead from there to Einde.
TEST(Navigation, UncaughtDataStepErrorEndsOnAbortNeverOnEinde) {
  Wizard w;
  w.GoTo(kData);
  w.steps.data = Outcome::FailOutside;
  w.view.TakeLog();
  w.Next();
  EXPECT_THAT(w.view.log,
              ElementsAre("Next off", "ShowPage 6", "Cursor hourglass", "ProcessMessages",
                          "SetText GegevensLocatie=data", "Cursor default", "Next on", "ShowPage 8",
                          "FinishToFront", "HideCancel",
                          "Report Setup|Unable to write to C:\\KORVANEMAIN\\SETUP.INI."));
  // Three presses to show that Abort is a dead end for Next and that the data step never runs
  // again.
  for (int press = 0; press < 3; ++press) w.Next();
  EXPECT_EQ(w.view.page, kAbort);
  EXPECT_EQ(w.steps.dataRuns, 1);
}

TEST(Navigation, NextAfterAnUncaughtErrorOnlyAdvances) {
  Wizard w;
  w.GoTo(kProxySettings);
  w.steps.program = Outcome::FailOutside;
  w.Next();
  ASSERT_EQ(w.view.page, kInstallMain);
  w.view.TakeLog();
  // After the uncaught program error left the wizard on kInstallMain, Next only shows the next
  // page, with no step frame and no second program run.
  w.Next();
  EXPECT_THAT(w.view.log, ElementsAre("ShowPage 5"));
  EXPECT_EQ(w.steps.programRuns, 1);
}

TEST(Navigation, CancelConfirmedDuringAStepKeepsTheAbortPage) {
  Wizard w;
  w.GoTo(kProxySettings);
  // The hook clears itself before cancelling, so a later ProcessMessages in the same step cannot
  // cancel again.
  w.view.onProcessMessages = [&] {
    w.view.onProcessMessages = nullptr;
    w.Cancel(true);
  };
  w.Next();
  EXPECT_EQ(w.steps.programRuns, 1);
  EXPECT_EQ(w.view.page, kAbort);
  EXPECT_EQ(w.view.front, FrontButton::Finish);
  // Next is enabled again although the step was cut short by the user.
  EXPECT_TRUE(w.view.nextEnabled);
}

TEST(Navigation, LanguageChoiceRetranslatesWithoutBusyState) {
  Wizard w;
  // Replacing the checked map leaves French as the only selected language button.
  w.view.checked = {{control::kFrench, true}};
  w.languages.calls.clear();
  w.view.TakeLog();
  w.Next();
  EXPECT_THAT(w.languages.calls, ElementsAre("Use fr", "Retranslate"));
  // Only the page change reaches the view, with no Next off or hourglass, so choosing a language
  // has no busy state.
  EXPECT_THAT(w.view.log, ElementsAre("ShowPage 1"));
}

TEST(Navigation, NoLanguageSelectedKeepsTheLanguage) {
  Wizard w;
  w.view.checked.clear();
  w.languages.calls.clear();
  w.Next();
  // With nothing checked, no Use call is made and the window is translated again in the current
  // language.
  EXPECT_THAT(w.languages.calls, ElementsAre("Retranslate"));
}

// The data location's folder chooser: a folder on a drive becomes the location; one on
// no drive leaves the location as it was and says why, in the program's error box.
TEST(Navigation, AChosenFolderOnNoDriveIsRefusedInTheErrorBox) {
  Wizard w;
  w.GoTo(kData);
  w.view.TakeLog();
  w.form.GegevensLocatieFolderChosen("D:\\Gegevens");
  EXPECT_THAT(w.view.TakeLog(), ElementsAre("SetText GegevensLocatie=D:\\Gegevens"));
  // nullopt stands for a chosen folder that lies on no drive.
  w.form.GegevensLocatieFolderChosen(std::nullopt);
  EXPECT_THAT(w.view.TakeLog(),
              ElementsAre("ErrorBox Setup|De gekozen map ligt niet op een vaste schijf."));
  // The text set by the first choice stays after the refused one.
  EXPECT_EQ(w.view.Text(control::kDataLocation), "D:\\Gegevens");
  EXPECT_EQ(w.view.page, kData);
}

TEST(Navigation, FinishClosesTheWindow) {
  Wizard w;
  w.form.btFINISHClick();
  EXPECT_TRUE(w.view.closed);
}

// A full stop is added only when the last character sorts after '.', as a letter or digit does; an
// apostrophe, blank, '!' or ')' sorts before it and gets none. The last byte of é in UTF-8 is
// above 0x7F, and the expected stop shows it is not taken as a negative char. An empty text stays
// empty.
TEST(ErrorReport, FullStopOnlyAfterCharactersThatSortAfterIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"Unable to write to C:\\KORVANEMAIN\\SETUP.INI",
       "Unable to write to C:\\KORVANEMAIN\\SETUP.INI."},
      {"Invalid data type for 'Desktop'", "Invalid data type for 'Desktop'"},
      {"done.", "done."},
      {"trailing blank ", "trailing blank "},
      {"bang!", "bang!"},
      {"(paren)", "(paren)"},
      {"ends in digit 7", "ends in digit 7."},
      {"Socket Error # 10061\r\nConnection refused.",
       "Socket Error # 10061\r\nConnection refused."},
      {"accent é", "accent é."},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ErrorReportText(in), out) << in;
}

TEST(ProgressHandlers, MoveTheBarAsTheEventsSay) {
  Wizard w;
  w.view.TakeLog();
  // Events carry a work mode and a count; only a positive announced size sets the maximum.
  w.form.IdHTTPWorkBegin(0, 0);   // no size announced: Max stays
  w.form.IdHTTPWorkBegin(0, -5);  // nor for a negative one
  w.form.IdHTTPWorkBegin(0, 1000);
  w.form.IdHTTPWork(0, 400);
  w.form.IdHTTPWork(0, 1000);
  // The end of the work puts the bar back to 0 without changing the maximum.
  w.form.IdHTTPWorkEnd(0);
  // Zip progress sets the maximum to 100 whatever the first value is, and a position over 100 is
  // passed through unchanged.
  w.form.ZipMasterTotalProgress(0, 101);
  w.form.ZipMasterTotalProgress(5000, 50);
  EXPECT_THAT(w.view.log, ElementsAre("Max 1000", "Position 400", "Position 1000", "Position 0",
                                      "Max 100", "Position 101", "Max 100", "Position 50"));
}

}  // namespace
}  // namespace setup
