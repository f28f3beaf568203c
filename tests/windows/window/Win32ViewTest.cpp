// The Win32 view under Wine: what each page shows, where the controls stand at 96 and
// 144 dots per inch, that every caption is whole in both languages from 96 to 192 dots per
// inch, what the keyboard reaches, the texts in French, the window on a screen too small
// for it, and both boxes answered as a user would answer them.
#include <windows.h>

#include <commctrl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/base/FileSystem.h"
#include "platform/base/Translate.h"
#include "platform/base/WideText.h"
#include "platform/gettext/Gettext.h"
#include "platform/win32/Win32WizardView.h"
#include "wizard/FormDesign.h"

namespace setup {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Reads at most 511 characters; a longer caption comes back cut.
std::wstring TextOf(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

// Names a window by its design name so failures read plainly: "chooser" for the folder button, "?"
// for a window the design does not know, "none" for null. The window check keeps a null window
// from matching a component that has no control.
std::string NameOf(const Win32WizardView& view, HWND window) {
  if (window == view.ChooserButton()) return "chooser";
  for (const auto& c : MainFormDesign().components)
    if (view.Control(c.id) == window && window) return std::string(c.name);
  return window ? "?" : "none";
}

// An unknown name records a failure but returns a default id, so the test goes on and reports
// more.
ControlId IdOf(std::string_view name) {
  for (const auto& c : MainFormDesign().components)
    if (c.name == name) return c.id;
  ADD_FAILURE() << "no control " << name;
  return {};
}

// The rectangle in its parent's client coordinates, where the design places controls. The RECT is
// passed as its two corner points.
RECT PlaceOf(HWND control) {
  RECT box{};
  GetWindowRect(control, &box);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&box), 2);
  return box;
}

// The lfHeight of the font the control draws with. A negative value is a character height in
// pixels, so -11 means 11 pixels.
LONG FontHeightOf(HWND control) {
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
  return font.lfHeight;
}

class Win32ViewTest : public ::testing::Test {
 protected:
  // Each test starts from a shown window whose pending messages have been handled.
  void SetUp() override {
    view_.Show(SW_SHOWNORMAL);
    view_.ProcessMessages();
  }

  // Presses a key as the event loop receives it, and lets the window handle it.
  void Press(UINT key, bool shift = false) {
    HWND focus = GetFocus();
    // Posted key messages do not change the thread's key state, so Shift is set in it by hand for
    // code that reads that state, and cleared again afterwards.
    if (shift) {
      BYTE keys[256] = {};
      GetKeyboardState(keys);
      keys[VK_SHIFT] = 0x80;
      SetKeyboardState(keys);
    }
    // lParam 1 is a repeat count of one. 0xC0000001 also sets the previous-state and transition
    // bits that a key-up carries. With no focus, the keys go to the window.
    PostMessageW(focus ? focus : view_.Window(), WM_KEYDOWN, key, 1);
    PostMessageW(focus ? focus : view_.Window(), WM_KEYUP, key, 0xC0000001);
    view_.ProcessMessages();
    if (shift) {
      BYTE keys[256] = {};
      GetKeyboardState(keys);
      keys[VK_SHIFT] = 0;
      SetKeyboardState(keys);
    }
  }

  // The controls Tab visits from the first, until it comes back.
  std::vector<std::string> TabCycle() {
    // Starts at the first tab stop and presses Tab at most 12 times, so a cycle of more than 13
    // controls is cut instead of looping forever.
    HWND first = GetNextDlgTabItem(view_.Window(), nullptr, FALSE);
    SetFocus(first);
    std::vector<std::string> cycle{NameOf(view_, first)};
    for (int i = 0; i < 12; ++i) {
      Press(VK_TAB);
      if (GetFocus() == first) break;
      cycle.push_back(NameOf(view_, GetFocus()));
    }
    return cycle;
  }

  FileSystem files_{FileSystem::DefaultPrefix()};
  Win32WizardView view_{MainFormDesign(), files_};
};

TEST_F(Win32ViewTest, EachPageShowsItsOwnDesignedControlsOnly) {
  ASSERT_EQ(view_.PageCount(), 9);
  for (int page = 0; page < view_.PageCount(); ++page) {
    view_.ShowPage(page);
    ASSERT_EQ(view_.PageIndex(), page);
    const auto pages = MainFormDesign().PagesOf("Notebook1");
    for (int other = 0; other < view_.PageCount(); ++other)
      for (const auto* c :
           MainFormDesign().ChildrenOf(pages[static_cast<std::size_t>(other)]->name)) {
        // A control must show exactly when its page is the current one and it is designed visible.
        const bool shown = other == page && c->visible;
        EXPECT_EQ(IsWindowVisible(view_.Control(c->id)) != FALSE, shown)
            << c->name << " with page " << page << " shown";
      }
  }
  // Pages that do not exist change nothing.
  for (int index : {-1, 9, 8}) {
    // -1 and 9 lie outside the 9 pages and leave page 8, the last one shown, in place; 8 itself
    // keeps it as well.
    view_.ShowPage(index);
    EXPECT_EQ(view_.PageIndex(), 8);
  }
  // On the last page Next shows and Finish stays hidden.
  EXPECT_EQ(IsWindowVisible(view_.Control(control::kNext)) != FALSE, true);
  EXPECT_FALSE(IsWindowVisible(view_.Control(control::kFinish)));
}

struct Place {
  std::string_view control;
  RECT at96;   // on the form, as designed
  RECT at144;  // scaled by 1.5, rounded as MulDiv rounds
};

TEST_F(Win32ViewTest, ControlsStandWhereDesignedAndFollowTheMonitorsResolution) {
  // The 144 column is the 96 one times 1.5, with halves rounded up by MulDiv. btCANCEL's 83 gives
  // 124.5 and so 125; its 385 gives 577.5 and so 578.
  const Place places[] = {
      {"btCANCEL", {8, 360, 83, 385}, {12, 540, 125, 578}},
      {"btNEXT", {456, 360, 531, 385}, {684, 540, 797, 578}},
      {"rbNEDERLANDS", {161, 96, 274, 113}, {242, 144, 411, 170}},
      {"PROXY_SERVER", {185, 232, 506, 253}, {278, 348, 759, 380}},
      {"ProgressBar", {145, 128, 514, 145}, {218, 192, 771, 218}},
  };
  auto clientSize = [&] {
    RECT client{};
    GetClientRect(view_.Window(), &client);
    return std::pair{client.right, client.bottom};
  };
  ASSERT_EQ(view_.Dpi(), 96u);
  // The designed client area: 535 by 392 at 96 dots per inch.
  EXPECT_EQ(clientSize(), (std::pair<LONG, LONG>{535, 392}));
  EXPECT_EQ(TextOf(view_.Window()), L"Programma - Setup");
  for (const auto& p : places) {
    const RECT at = PlaceOf(view_.Control(IdOf(p.control)));
    EXPECT_EQ((std::vector<LONG>{at.left, at.top, at.right, at.bottom}),
              (std::vector<LONG>{p.at96.left, p.at96.top, p.at96.right, p.at96.bottom}))
        << p.control;
  }
  EXPECT_EQ(FontHeightOf(view_.Control(control::kNext)), -11);
  EXPECT_EQ(FontHeightOf(view_.Control(control::kWelcome)), -13);

  // The window moves to a monitor of 144 dots per inch.
  RECT suggested{};
  GetWindowRect(view_.Window(), &suggested);
  // Sent with the window's own rectangle as the suggestion, and the view sizes itself. 535 and 392
  // times 1.5 give 803 (802.5 rounded up) and 588.
  SendMessageW(view_.Window(), WM_DPICHANGED, MAKEWPARAM(144, 144),
               reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(view_.Dpi(), 144u);
  EXPECT_EQ(clientSize(), (std::pair<LONG, LONG>{803, 588}));
  for (const auto& p : places) {
    const RECT at = PlaceOf(view_.Control(IdOf(p.control)));
    EXPECT_EQ((std::vector<LONG>{at.left, at.top, at.right, at.bottom}),
              (std::vector<LONG>{p.at144.left, p.at144.top, p.at144.right, p.at144.bottom}))
        << p.control;
  }
  // Fonts scale too: 11 times 1.5 is 16.5, so -17; 13 gives 19.5, so -20.
  EXPECT_EQ(FontHeightOf(view_.Control(control::kNext)), -17);
  EXPECT_EQ(FontHeightOf(view_.Control(control::kWelcome)), -20);
  LOGFONTW heading{};
  GetObjectW(
      reinterpret_cast<HFONT>(SendMessageW(view_.Control(control::kWelcome), WM_GETFONT, 0, 0)),
      sizeof heading, &heading);
  // The heading keeps its bold Tahoma after the change.
  EXPECT_EQ(heading.lfWeight, FW_BOLD);
  EXPECT_STREQ(heading.lfFaceName, L"Tahoma");
}

TEST_F(Win32ViewTest, FrameIsAFixedDialogFrameWithOnlyTheCloseBox) {
  // A close box through the system menu, but no resizing border and no minimize or maximize box.
  const LONG_PTR style = GetWindowLongPtrW(view_.Window(), GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  EXPECT_TRUE(GetWindowLongPtrW(view_.Window(), GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
}

struct TabCase {
  int page;
  bool finishInFront;
  bool cancelHidden;
  std::vector<std::string> cycle;
};

TEST_F(Win32ViewTest, TabVisitsTheVisibleControlsOfThePageInDesignOrderThenTheButtons) {
  // Cases with finishInFront bring Finish forward before counting. With Cancel also hidden, Finish
  // is the only stop left.
  const TabCase cases[] = {
      {kSelectTaal, false, false, {"rbNEDERLANDS", "btCANCEL", "btNEXT"}},
      {kLocatie, false, false, {"InstallDrive", "btCANCEL", "btNEXT"}},
      {kProxySettings,
       false,
       false,
       {"PROXY_USE", "PROXY_SERVER", "PROXY_POORT", "btCANCEL", "btNEXT"}},
      {kData, false, false, {"rbSERVER", "GegevensLocatie", "chooser", "btCANCEL", "btNEXT"}},
      {kEinde, true, false, {"btCANCEL", "btFINISH"}},
      {kAbort, true, true, {"btFINISH"}},
  };
  for (const auto& c : cases) {
    view_.ShowPage(c.page);
    if (c.finishInFront) view_.BringFinishToFront();
    if (c.cancelHidden) view_.HideCancel();
    EXPECT_THAT(TabCycle(), ElementsAreArray(c.cycle)) << "page " << c.page;
  }
}

TEST_F(Win32ViewTest, EveryFieldFollowsTheLabelThatNamesIt) {
  // Assistive technology names a standard field by the label just before it.
  for (const auto& c : MainFormDesign().components) {
    // Only components that name a field through focusControl are checked.
    if (c.focusControl.empty()) continue;
    HWND field = view_.Control(IdOf(c.focusControl));
    // The window just before the field in the sibling order must be the label that names it.
    EXPECT_EQ(GetWindow(field, GW_HWNDPREV), view_.Control(c.id)) << c.focusControl;
  }
  EXPECT_EQ(TextOf(view_.ChooserButton()), L"Choose a folder");
}

TEST_F(Win32ViewTest, KeysPressTheFrontButtonAndFollowTheMnemonicsAndArrows) {
  std::vector<std::string> clicks;
  for (auto id : {control::kNext, control::kFinish, control::kCancel, control::kFrench})
    view_.OnClick(id, [&clicks, this, id] { clicks.push_back(NameOf(view_, view_.Control(id))); });
  SetFocus(view_.Control(control::kDutch));
  Press(VK_DOWN);  // the arrows move within the language group and select
  EXPECT_TRUE(view_.Checked(control::kFrench));
  EXPECT_FALSE(view_.Checked(control::kDutch));
  // Return on the radio button presses Next, the second recorded click.
  Press(VK_RETURN);
  // A character with bit 29 set comes with Alt held, the way a mnemonic arrives. The expected list
  // makes this one press Cancel, the third click.
  PostMessageW(GetFocus(), WM_SYSCHAR, 'a', 1 << 29);
  view_.ProcessMessages();
  // Return presses the front button whichever control has the focus, Cancel included;
  // Space presses the focused button itself.
  SetFocus(view_.Control(control::kCancel));
  // These two record btNEXT and then btCANCEL, the fourth and fifth clicks.
  Press(VK_RETURN);
  Press(VK_SPACE);
  view_.ShowPage(kData);
  SetFocus(view_.ChooserButton());
  // Return on the folder button, and then in the data field, both press Next.
  Press(VK_RETURN);
  SetFocus(view_.Control(control::kDataLocation));
  Press(VK_RETURN);
  view_.ShowPage(kSelectTaal);
  view_.BringFinishToFront();
  SetFocus(view_.Control(control::kCancel));
  // With Finish in front, Return presses Finish, the last recorded click, even though Cancel has
  // the focus.
  Press(VK_RETURN);
  EXPECT_THAT(clicks, ElementsAreArray({"rbFRANS", "btNEXT", "btCANCEL", "btNEXT", "btCANCEL",
                                        "btNEXT", "btNEXT", "btFINISH"}));
  // The tab stop of the group moved to the selected button.
  view_.ShowPage(kStart);
  // Leaving the page and coming back shows where the group's tab stop now is.
  view_.ShowPage(kSelectTaal);
  EXPECT_EQ(NameOf(view_, GetNextDlgTabItem(view_.Window(), nullptr, FALSE)), "rbFRANS");
}

TEST_F(Win32ViewTest, DisabledNextIgnoresEnterAndClicks) {
  int clicks = 0;
  view_.OnClick(control::kNext, [&clicks] { ++clicks; });
  view_.SetNextEnabled(false);
  EXPECT_FALSE(view_.NextEnabled());
  int cancels = 0;
  view_.OnClick(control::kCancel, [&cancels] { ++cancels; });
  SetFocus(view_.Control(control::kDutch));
  Press(VK_RETURN);
  // A click message sent straight to the disabled button does nothing either.
  SendMessageW(view_.Control(control::kNext), BM_CLICK, 0, 0);
  view_.ProcessMessages();
  EXPECT_EQ(clicks, 0);
  // Nor does Return then press the focused Cancel.
  SetFocus(view_.Control(control::kCancel));
  Press(VK_RETURN);
  EXPECT_EQ(cancels, 0);
  view_.SetNextEnabled(true);
  // Once re-enabled, Return with Cancel still focused presses Next once.
  Press(VK_RETURN);
  EXPECT_EQ(clicks, 1);
}

TEST_F(Win32ViewTest, FieldsKeepWhatTheyAreGiven) {
  HWND port = view_.Control(control::kProxyPort);
  view_.ShowPage(kProxySettings);
  SetFocus(port);
  // Typed one character at a time. The letters are dropped and the minus and digits kept, so
  // "-1a2x3" gives "-123".
  for (wchar_t c : std::wstring(L"-1a2x3")) SendMessageW(port, WM_CHAR, c, 1);
  EXPECT_EQ(view_.Text(control::kProxyPort), "-123");
  EXPECT_EQ(view_.AsInteger(control::kProxyPort), -123);
  view_.SetText(control::kProxyServer, "proxy.example.be");
  EXPECT_EQ(view_.Text(control::kProxyServer), "proxy.example.be");
  // A path with a trailing backslash is kept as given.
  view_.SetText(control::kDataLocation, "C:\\KORVANEMAIN\\");
  EXPECT_EQ(view_.Text(control::kDataLocation), "C:\\KORVANEMAIN\\");

  // The drive list: the system's fixed drives with their display names.
  HWND drives = view_.Control(control::kInstallDrive);
  // One list item for each fixed drive the file system reports.
  ASSERT_EQ(SendMessageW(drives, CB_GETCOUNT, 0, 0),
            static_cast<LRESULT>(files_.FixedDrives().size()));
  EXPECT_TRUE(GetWindowLongPtrW(drives, GWL_STYLE) & CBS_OWNERDRAWFIXED);
  // A lowercase letter selects the drive, which reads back in uppercase.
  view_.SetDrive('c');
  EXPECT_EQ(view_.Drive(), 'C');
  wchar_t item[MAX_PATH] = {};
  SendMessageW(drives, CB_GETLBTEXT, SendMessageW(drives, CB_GETCURSEL, 0, 0),
               reinterpret_cast<LPARAM>(item));
  EXPECT_THAT(std::wstring(item), HasSubstr(L"(C:)"));
  view_.SetDrive('Q');  // not a fixed drive: nothing changes
  EXPECT_EQ(view_.Drive(), 'C');

  // The folder chooser's choice comes back as a Windows path text.
  std::optional<std::string> chosen;
  view_.SetFolderChooser([](HWND, const std::filesystem::path& start) {
    // The chooser starts from the data location without its trailing backslash.
    EXPECT_EQ(start, std::filesystem::path(L"C:\\KORVANEMAIN"));
    return std::optional<std::filesystem::path>(L"C:\\windows");
  });
  view_.OnFolderChosen([&chosen](const std::optional<std::string>& folder) { chosen = folder; });
  view_.ShowPage(kData);
  // BM_CLICK is sent and handled on this thread, so the chooser has run and OnFolderChosen has
  // been told before the check below.
  SendMessageW(view_.ChooserButton(), BM_CLICK, 0, 0);
  EXPECT_EQ(chosen, std::optional<std::string>("C:\\windows"));
}

TEST_F(Win32ViewTest, CloseWaitsWhileInputIsHeldAndTheStepRuns) {
  // While the hour glass shows, a close must not end the window.
  view_.SetCursor(Cursor::HourGlass);
  EXPECT_EQ(view_.CurrentCursor(), Cursor::HourGlass);
  PostMessageW(view_.Window(), WM_CLOSE, 0, 0);
  // Handling the queued close now leaves the window open.
  view_.ProcessWindowMessages();
  EXPECT_FALSE(view_.WasClosed());
  EXPECT_TRUE(IsWindowVisible(view_.Window()));
  // The step ends; the close, kept or still queued, is acted on now.
  view_.SetCursor(Cursor::Default);
  view_.ProcessMessages();
  EXPECT_TRUE(view_.WasClosed());
  EXPECT_FALSE(IsWindowVisible(view_.Window()));
}

// A box as the test finds it on the screen, and how it is answered.
struct SeenBox {
  std::wstring caption;
  std::vector<std::wstring> texts;  // of the box's controls
  std::wstring yes, no;             // the texts of its Yes and No buttons
  int defaultButton = 0;            // the button Enter presses
  // Whether the box has the topmost extended style.
  bool topmost = false;
};

// Yes, No and Ok press those buttons. Enter and Escape press keys. CloseBox closes the box as its
// close box would.
enum class Answer { Yes, No, Enter, Escape, CloseBox, Ok };

// Answers the next box this thread shows, once the box has made its controls.
class BoxAnswerer {
 public:
  // Only one answerer may live at a time. current_ is the one the hook reaches, because a hook
  // procedure gets no pointer of its own. The hook sees only this thread's windows.
  explicit BoxAnswerer(setup::Answer answer) : answer_(answer) {
    current_ = this;
    // WH_CALLWNDPROCRET calls back after a window procedure has returned, so at WM_INITDIALOG the
    // box has already made its controls.
    hook_ =
        SetWindowsHookExW(WH_CALLWNDPROCRET, &BoxAnswerer::Watch, nullptr, GetCurrentThreadId());
  }
  ~BoxAnswerer() {
    UnhookWindowsHookEx(hook_);
    current_ = nullptr;
  }
  const std::optional<SeenBox>& Seen() const { return seen_; }

 private:
  static LRESULT CALLBACK Watch(int code, WPARAM wParam, LPARAM lParam) {
    BoxAnswerer* self = current_;
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    // Only the first dialog-class window to finish WM_INITDIALOG is answered. Later boxes and all
    // other messages pass through untouched.
    if (code == HC_ACTION && call->message == WM_INITDIALOG && self && !self->seen_) {
      const HWND box = call->hwnd;
      wchar_t name[64] = {};
      GetClassNameW(box, name, 64);
      if (std::wstring(name) == L"#32770") self->Respond(box);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  // Called back with the system's calling convention, which a lambda lacks on 32-bit
  // Windows.
  static BOOL CALLBACK CollectText(HWND child, LPARAM texts) {
    // Collects the text of every descendant, the message's static included.
    reinterpret_cast<std::vector<std::wstring>*>(texts)->push_back(TextOf(child));
    return TRUE;
  }

  void Respond(HWND box) {
    SeenBox seen;
    seen.caption = TextOf(box);
    seen.topmost = (GetWindowLongPtrW(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    EnumChildWindows(box, CollectText, reinterpret_cast<LPARAM>(&seen.texts));
    // The low word of DM_GETDEFID is the default button's id.
    seen.defaultButton = LOWORD(SendMessageW(box, DM_GETDEFID, 0, 0));
    seen.yes = TextOf(GetDlgItem(box, IDYES));
    seen.no = TextOf(GetDlgItem(box, IDNO));
    seen_ = seen;
    // The answer is posted, not sent. The box's own message loop handles it once WM_INITDIALOG is
    // done, just like a BN_CLICKED from the button itself.
    auto press = [box](int id) {
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(box, id)));
    };
    switch (answer_) {
      case Answer::Yes:
        press(IDYES);
        break;
      case Answer::No:
        press(IDNO);
        break;
      case Answer::Enter: {  // keys reach the button that has the focus: the default
        const HWND focus = GetFocus();
        // Sent to the box itself when no child of it has the focus.
        PostMessageW(focus && IsChild(box, focus) ? focus : box, WM_KEYDOWN, VK_RETURN, 1);
        break;
      }
      case Answer::Escape:
        // Escape reaches the box through its Yes button, so the key, not that button, decides the
        // answer; the cases expect false.
        PostMessageW(GetDlgItem(box, IDYES), WM_KEYDOWN, VK_ESCAPE, 1);
        break;
      case Answer::CloseBox:
        PostMessageW(box, WM_CLOSE, 0, 0);
        break;
      case Answer::Ok:
        press(IDOK);
        break;
    }
  }

  // Set by the constructor and cleared by the destructor.
  static inline BoxAnswerer* current_ = nullptr;
  setup::Answer answer_;
  HHOOK hook_ = nullptr;
  std::optional<SeenBox> seen_;
};

// A substring match in the text of any of the box's controls.
bool HasText(const SeenBox& box, const std::wstring& text) {
  for (const auto& t : box.texts)
    if (t.find(text) != std::wstring::npos) return true;
  return false;
}

TEST_F(Win32ViewTest, QuestionIsTrueOnlyForYes) {
  const struct {
    Answer answer;
    bool result;
    DefaultAnswer preselected;
  } cases[] = {
      {Answer::Yes, true, DefaultAnswer::Yes},       {Answer::No, false, DefaultAnswer::Yes},
      {Answer::Enter, true, DefaultAnswer::Yes},     {Answer::Escape, false, DefaultAnswer::Yes},
      {Answer::CloseBox, false, DefaultAnswer::Yes}, {Answer::Enter, false, DefaultAnswer::No},
      {Answer::Yes, true, DefaultAnswer::No},        {Answer::Escape, false, DefaultAnswer::No}};
  // Each case opens and answers a new box with a fresh answerer, which is unhooked at the end of
  // the iteration.
  for (const auto& c : cases) {
    BoxAnswerer answerer(c.answer);
    const bool result = view_.AskQuestion(
        "WAARSCHUWING", "De installatie is niet voltooid.\rBent u zeker ?", c.preselected);
    EXPECT_EQ(result, c.result) << static_cast<int>(c.answer) << " "
                                << static_cast<int>(c.preselected);
    ASSERT_TRUE(answerer.Seen());
    // The preselected answer decides the default button: IDNO for No, IDYES otherwise.
    EXPECT_EQ(answerer.Seen()->defaultButton, c.preselected == DefaultAnswer::No ? IDNO : IDYES);
    EXPECT_EQ(answerer.Seen()->caption, L"WAARSCHUWING");
    // With no translation installed, the captions are the English ones, mnemonic included.
    EXPECT_EQ(answerer.Seen()->yes, L"&Yes");
    EXPECT_EQ(answerer.Seen()->no, L"&No");
    // The lone \r of the question comes out as \r\n in the box.
    EXPECT_TRUE(HasText(*answerer.Seen(), L"De installatie is niet voltooid.\r\nBent u zeker ?"));
  }
}

// The message shows every character as itself, one the system's code page lacks too: a
// box about a refused letter must show that letter.
TEST_F(Win32ViewTest, ErrorBoxIsTheSystemsOwnOnTopWithTheMessageUnchanged) {
  const struct {
    ErrorBoxKind kind;
    bool topmost;
    const char* message;
    const wchar_t* shown;
  } cases[] = {
      {ErrorBoxKind::Error, true, "HTTP Error: 404 Not Found", L"HTTP Error: 404 Not Found"},
      {ErrorBoxKind::Report, false, "HTTP Error: 404 Not Found", L"HTTP Error: 404 Not Found"},
      {ErrorBoxKind::Error, true, "C:\\\xD0\x94\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5 (U+0414)",
       L"C:\\\u0414\u0430\u043D\u043D\u044B\u0435 (U+0414)"},
  };
  for (const auto& c : cases) {
    BoxAnswerer answerer(Answer::Ok);
    view_.ShowErrorBox("Setup", c.message, c.kind);
    ASSERT_TRUE(answerer.Seen());
    EXPECT_EQ(answerer.Seen()->caption, L"Setup");
    // Error boxes stay on top; Report boxes do not.
    EXPECT_EQ(answerer.Seen()->topmost, c.topmost);
    EXPECT_TRUE(HasText(*answerer.Seen(), c.shown));
    // The UTF-8 message must arrive as exactly the wide text given, with no full stop added after
    // it.
    EXPECT_FALSE(HasText(*answerer.Seen(), std::wstring(c.shown) + L"."));
  }
}

TEST_F(Win32ViewTest, FrenchTextsFitTheirPlacesAndTheBoxesSpeakFrench) {
  Gettext french(SETUP_LOCALE_DIR);
  french.Install();
  french.UseLanguage("fr");
  for (const auto& c : MainFormDesign().components) {
    // Pages and non-visual components have no text to translate. Every other designed text is
    // replaced by its French.
    if (c.text.empty() || c.kind == ControlKind::Page || c.kind == ControlKind::NonVisual) continue;
    view_.SetText(c.id, _(c.text));
  }
  view_.LanguageChanged();
  EXPECT_EQ(view_.Text(control::kForm), _("Programma - Setup"));
  EXPECT_EQ(view_.Text(control::kNext), "Suivant >");
  EXPECT_EQ(TextOf(view_.ChooserButton()), L"Choisir un dossier");
  // A label keeps its whole text in sight: it grows to it, never cuts it.
  for (const auto& c : MainFormDesign().components) {
    // Wrapping labels are left to the caption test. Here each one-line label must be as wide as
    // its text in its own font.
    if (c.kind != ControlKind::Label || c.wraps) continue;
    HWND label = view_.Control(c.id);
    const std::wstring text = TextOf(label);
    HDC dc = GetDC(label);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    const RECT at = PlaceOf(label);
    EXPECT_GE(at.right - at.left, size.cx) << c.name;
    // The height need reach only the lesser of the text's height and the designed height.
    EXPECT_GE(at.bottom - at.top, std::min<LONG>(size.cy, c.height)) << c.name;
  }
  // Answered No, so the question must return false.
  BoxAnswerer answerer(Answer::No);
  EXPECT_FALSE(view_.AskQuestion(_("WAARSCHUWING"), _("Bent u zeker ?")));
  ASSERT_TRUE(answerer.Seen());
  // The buttons speak French, mnemonics included.
  EXPECT_EQ(answerer.Seen()->yes, L"&Oui");
  EXPECT_EQ(answerer.Seen()->no, L"&Non");
  EXPECT_EQ(answerer.Seen()->caption, Utf8ToWide(_("WAARSCHUWING")));
}

// The window on a monitor whose work area cannot hold it at the monitor's resolution:
// it is laid out at the largest resolution at which it fits, down to 96 dots per inch,
// so that its buttons stay on the screen; back on a roomy monitor it takes the full size.
TEST_F(Win32ViewTest, TheWindowFitsAScreenTooSmallForItsResolution) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(view_.Window(), MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT work = monitor.rcWork;
  // Four screen pixels per designed pixel: 2140 x 1568, more than the display holds.
  const UINT large = 384;
  // The test means nothing on a display that holds the window at 384, so it stops there.
  ASSERT_GT(MulDiv(392, large, 96), work.bottom - work.top);
  RECT suggested{};
  GetWindowRect(view_.Window(), &suggested);
  SendMessageW(view_.Window(), WM_DPICHANGED, MAKEWPARAM(large, large),
               reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(view_.MonitorDpi(), large);
  // The layout resolution drops below the monitor's, which the view still reports as 384.
  EXPECT_LT(view_.Dpi(), large);
  EXPECT_GE(view_.Dpi(), 96u);
  RECT outer{}, client{};
  GetWindowRect(view_.Window(), &outer);
  GetClientRect(view_.Window(), &client);
  EXPECT_EQ(client.right, MulDiv(535, static_cast<int>(view_.Dpi()), 96));
  EXPECT_EQ(client.bottom, MulDiv(392, static_cast<int>(view_.Dpi()), 96));
  EXPECT_GE(outer.left, work.left);
  EXPECT_GE(outer.top, work.top);
  EXPECT_LE(outer.right, work.right);
  EXPECT_LE(outer.bottom, work.bottom);
  // As large as fits: one more dot per inch would not.
  const int frameHeight = (outer.bottom - outer.top) - client.bottom;
  const int frameWidth = (outer.right - outer.left) - client.right;
  const int more = static_cast<int>(view_.Dpi()) + 1;
  EXPECT_TRUE(MulDiv(392, more, 96) > work.bottom - work.top - frameHeight ||
              MulDiv(535, more, 96) > work.right - work.left - frameWidth)
      << view_.Dpi();
  for (auto id : {control::kNext, control::kCancel}) {
    RECT button{};
    GetWindowRect(view_.Control(id), &button);
    EXPECT_LE(button.bottom, work.bottom);
    EXPECT_LE(button.right, work.right);
  }
  // The font scales with the layout resolution, not the monitor's: -MulDiv(11, dpi, 96).
  EXPECT_EQ(FontHeightOf(view_.Control(control::kNext)),
            -MulDiv(11, static_cast<int>(view_.Dpi()), 96));

  GetWindowRect(view_.Window(), &suggested);
  SendMessageW(view_.Window(), WM_DPICHANGED, MAKEWPARAM(192, 192),
               reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(view_.Dpi(), 192u);
  GetClientRect(view_.Window(), &client);
  // At 192 the window takes its full size, 535 and 392 doubled. This expects a work area that
  // holds 1070 by 784 plus the frame.
  EXPECT_EQ(client.right, 1070);
  EXPECT_EQ(client.bottom, 784);
}

// Every caption whole, in both languages, at 96 to 192 dots per inch, with the font the
// system gives for Tahoma and with Wine's own Tahoma: each label's text, measured by its
// font and broken into lines as the label draws it, fits the label, stays on its page and
// runs under no control of its page; each radio button's, check box's and button's text
// fits the control.
struct CaptionCase {
  const wchar_t* fontFile;  // registered for this process; nullptr: the system's fonts
  const char* language;
  UINT dpi;
};

// How gtest names each case in its output.
void PrintTo(const CaptionCase& c, std::ostream* out) {
  *out << (c.fontFile ? "Wine's Tahoma" : "the system's font") << ", " << c.language << ", "
       << c.dpi << " dpi";
}

class CaptionTest : public ::testing::TestWithParam<CaptionCase> {
 protected:
  // Registers Tahoma and its bold face for this process alone. TearDown removes them, so no later
  // case sees them.
  void SetUp() override {
    const CaptionCase& c = GetParam();
    if (c.fontFile) {
      const std::wstring folder = c.fontFile;
      // An empty build-time folder means Wine's Tahoma was not found, and the case is skipped.
      if (folder.empty()) GTEST_SKIP() << "Wine's Tahoma was not found at build time";
      for (const wchar_t* face : {L"tahoma.ttf", L"tahomabd.ttf"}) {
        fonts_.push_back(folder + L"\\" + face);
        ASSERT_GT(AddFontResourceExW(fonts_.back().c_str(), FR_PRIVATE, nullptr), 0)
            << WideToUtf8(fonts_.back());
      }
    }
  }
  void TearDown() override {
    for (const auto& font : fonts_) RemoveFontResourceExW(font.c_str(), FR_PRIVATE, nullptr);
  }
  std::vector<std::wstring> fonts_;
};

// Where the label's text is drawn: from its corner, broken into lines as its style says.
RECT Inked(HWND label) {
  // An SS_LEFT static wraps its words; any other kind is measured on one line.
  const bool wraps = (GetWindowLongPtrW(label, GWL_STYLE) & SS_TYPEMASK) == SS_LEFT;
  const std::wstring text = TextOf(label);
  const RECT at = PlaceOf(label);
  // DT_CALCRECT measures without drawing. Because it starts from the label's width, a wrapping
  // text breaks where the label would, and the bottom grows to fit its lines.
  RECT ink{0, 0, at.right - at.left, 0};
  HDC dc = GetDC(label);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &ink,
            DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | (wraps ? DT_WORDBREAK : DT_SINGLELINE));
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  // Moves the rectangle from the label's own coordinates to its parent's, to compare it with
  // PlaceOf.
  OffsetRect(&ink, at.left, at.top);
  return ink;
}

std::string Describe(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

TEST_P(CaptionTest, EveryCaptionIsWhole) {
  const CaptionCase& c = GetParam();
  FileSystem files{FileSystem::DefaultPrefix()};
  Win32WizardView view(MainFormDesign(), files);
  view.Show(SW_SHOWNORMAL);
  view.ProcessMessages();
  Gettext translation(SETUP_LOCALE_DIR);
  translation.Install();
  translation.UseLanguage(c.language);
  for (const auto& d : MainFormDesign().components) {
    if (d.text.empty() || d.kind == ControlKind::Page || d.kind == ControlKind::NonVisual) continue;
    view.SetText(d.id, _(d.text));
  }
  view.LanguageChanged();
  RECT suggested{};
  GetWindowRect(view.Window(), &suggested);
  SendMessageW(view.Window(), WM_DPICHANGED, MAKEWPARAM(c.dpi, c.dpi),
               reinterpret_cast<LPARAM>(&suggested));
  // On a display too small for the window, the view lays out at a lower resolution, which would
  // leave this case meaningless.
  ASSERT_EQ(view.Dpi(), c.dpi) << "the display is too small for the window at this resolution";
  if (c.fontFile) {
    LOGFONTW font{};
    GetObjectW(
        reinterpret_cast<HFONT>(SendMessageW(view.Control(control::kNext), WM_GETFONT, 0, 0)),
        sizeof font, &font);
    HDC dc = GetDC(view.Window());
    // A copy of the Next button's font is selected so that GetTextFaceW tells which face the
    // system really chose. The copy is deleted afterwards.
    HGDIOBJ old = SelectObject(dc, CreateFontIndirectW(&font));
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    DeleteObject(SelectObject(dc, old));
    ReleaseDC(view.Window(), dc);
    ASSERT_STREQ(face, L"Tahoma");
  }
  auto scale = [&](int pixels) { return MulDiv(pixels, static_cast<int>(c.dpi), 96); };
  const ComponentDesign* notebook = MainFormDesign().Find(control::kPages);
  // The notebook's designed rectangle scaled to this resolution: the area no label may leave.
  const RECT pageArea{scale(notebook->left), scale(notebook->top),
                      scale(notebook->left + notebook->width),
                      scale(notebook->top + notebook->height)};
  std::vector<std::string> problems;
  for (const auto* page : MainFormDesign().PagesOf(notebook->name)) {
    const auto children = MainFormDesign().ChildrenOf(page->name);
    for (const auto* d : children) {
      HWND control = view.Control(d->id);
      const std::string what = std::string(d->name) + " \"" + WideToUtf8(TextOf(control)) + "\"";
      auto fail = [&](const std::string& why) { problems.push_back(what + ": " + why); };
      const RECT at = PlaceOf(control);
      // A radio button or check box fails when its ideal width, box and text together, is wider
      // than the control.
      if (d->kind == ControlKind::RadioButton || d->kind == ControlKind::CheckBox) {
        SIZE ideal{};
        SendMessageW(control, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal));
        if (ideal.cx > at.right - at.left)
          fail("cut at its right: needs " + std::to_string(ideal.cx) + " of " +
               std::to_string(at.right - at.left));
        continue;
      }
      if (d->kind != ControlKind::Label) continue;
      const RECT ink = Inked(control);
      if (ink.right > at.right || ink.bottom > at.bottom)
        fail("cut off by its own box " + Describe(at) + ": needs " + Describe(ink));
      // A wrapping label must keep its designed width, scaled; otherwise its lines break elsewhere
      // than designed.
      if (d->wraps && at.right - at.left != scale(d->width))
        fail("wider than designed, so it does not wrap as designed");
      if (ink.left < pageArea.left || ink.top < pageArea.top || ink.right > pageArea.right ||
          ink.bottom > pageArea.bottom)
        fail("runs out of its page to " + Describe(ink));
      for (const auto* other : children) {
        // Labels and hidden controls are not obstacles.
        if (other->kind == ControlKind::Label || !other->visible) continue;
        std::vector<HWND> windows{view.Control(other->id)};
        // A directory field brings its chooser button, which the text must not cover either.
        if (other->kind == ControlKind::DirectoryEdit) windows.push_back(view.ChooserButton());
        for (HWND field : windows) {
          RECT overlap{};
          const RECT place = PlaceOf(field);
          if (IntersectRect(&overlap, &ink, &place))
            fail("runs under " + std::string(other->name) + " at " + Describe(place) +
                 ": the text reaches " + Describe(ink));
        }
      }
    }
  }
  // Cancel, Next and Finish are checked by ideal width, like the radio buttons.
  for (auto id : {control::kCancel, control::kNext, control::kFinish}) {
    HWND button = view.Control(id);
    SIZE ideal{};
    SendMessageW(button, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal));
    const RECT at = PlaceOf(button);
    if (ideal.cx > at.right - at.left)
      problems.push_back(WideToUtf8(TextOf(button)) + ": cut at its sides, needs " +
                         std::to_string(ideal.cx) + " of " + std::to_string(at.right - at.left));
  }
  // All problems are gathered and shown together, instead of one failure at a time.
  EXPECT_THAT(problems, ElementsAreArray(std::vector<std::string>{}));
}

// The folder of Wine's fonts, set at build time. It is empty when the fonts were not found, which
// skips those cases.
constexpr const wchar_t* kWineFonts = SETUP_WINE_FONTS_W;
// Sixteen cases: two fonts, two languages and four resolutions.
INSTANTIATE_TEST_SUITE_P(
    BothLanguagesBothFontsEveryResolution, CaptionTest,
    ::testing::Values(CaptionCase{nullptr, "nl", 96}, CaptionCase{nullptr, "nl", 120},
                      CaptionCase{nullptr, "nl", 144}, CaptionCase{nullptr, "nl", 192},
                      CaptionCase{nullptr, "fr", 96}, CaptionCase{nullptr, "fr", 120},
                      CaptionCase{nullptr, "fr", 144}, CaptionCase{nullptr, "fr", 192},
                      CaptionCase{kWineFonts, "nl", 96}, CaptionCase{kWineFonts, "nl", 120},
                      CaptionCase{kWineFonts, "nl", 144}, CaptionCase{kWineFonts, "nl", 192},
                      CaptionCase{kWineFonts, "fr", 96}, CaptionCase{kWineFonts, "fr", 120},
                      CaptionCase{kWineFonts, "fr", 144}, CaptionCase{kWineFonts, "fr", 192}));

}  // namespace
}  // namespace setup
