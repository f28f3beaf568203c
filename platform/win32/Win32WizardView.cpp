#include "platform/win32/Win32WizardView.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <utility>

#include "platform/base/SystemLibrary.h"
#include "platform/base/Translate.h"
#include "platform/base/WideText.h"
#include "platform/view/WholeNumber.h"
#include "platform/view/WindowFit.h"
#include "platform/win32/DpiFunctions.h"
#include "platform/win32/DriveCombo.h"
#include "platform/win32/Win32MessageBoxes.h"

namespace setup {
namespace {

constexpr wchar_t kWindowClass[] = L"KorvaneSetupWizard";
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME;

// The progress bar draws in a fixed range of its own, so that the logic's values may be
// any size; positions outside 0..max show at the nearest end.
constexpr int kBarSteps = 10000;
// The most messages one pass that takes no input handles, so that a window that keeps
// asking to be drawn cannot hold a download.
constexpr int kWindowMessagesPerPass = 1000;
// The drop-down list of the drive list opens below its field, this high at 96 dpi.
constexpr int kDropDownHeight = 200;
// The least room between a label's text and the field it names on the same line, at 96
// dpi.
constexpr int kLabelGap = 5;
// The room a label's text leaves free at its page's right edge, at 96 dpi.
constexpr int kPageMargin = 8;

std::wstring WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return text;
}

// comctl32 is no known DLL: its classes are registered through a function found in
// System32 at run time (the manifest asks for version 6).
void RegisterCommonControls() {
  static const bool done = [] {
    using Init = decltype(&InitCommonControlsEx);
    const auto init = SystemFunction<Init>(L"comctl32.dll", "InitCommonControlsEx");
    if (init) {
      INITCOMMONCONTROLSEX classes{sizeof classes, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
      init(&classes);
    }
    return true;
  }();
  (void)done;
}

void RegisterWindowClass(WNDPROC procedure) {
  static const bool done = [procedure] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(1));
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = kWindowClass;
    return RegisterClassExW(&windowClass) != 0;
  }();
  (void)done;
}

bool IsRadio(const ComponentDesign* design) {
  return design && design->kind == ControlKind::RadioButton;
}

}  // namespace

Win32WizardView::Win32WizardView(const FormResource& design, const FileSystem& files)
    : design_(design), files_(files), chooser_(ChooseFolderWithShell) {
  RegisterCommonControls();
  RegisterWindowClass(&Win32WizardView::Procedure);
  white_ = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  const ComponentDesign& form = design_.components.front();
  window_ = CreateWindowExW(kExStyle, kWindowClass, Utf8ToWide(form.text).c_str(), kStyle,
                            CW_USEDEFAULT, CW_USEDEFAULT, form.width, form.height, nullptr, nullptr,
                            GetModuleHandleW(nullptr), this);
  if (!window_) return;
  UINT dpi = GetDpiForWindow(window_);
  if (dpi == 0) dpi = 96;
  dpi_ = monitorDpi_ = dpi;
  MakeFonts();
  Build();
  FitToMonitor(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), dpi);
  page_ = pages_.empty() ? -1 : 0;
  ShowPageControls();
  LanguageChanged();
}

Win32WizardView::~Win32WizardView() {
  if (window_) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  for (HICON icon : driveIcons_)
    if (icon) DestroyIcon(icon);
  if (chooserIcon_) DestroyIcon(chooserIcon_);
  if (font_) DeleteObject(font_);
  if (headingFont_) DeleteObject(headingFont_);
}

int Win32WizardView::Scale(int designPixels) const {
  return MulDiv(designPixels, static_cast<int>(dpi_), 96);
}

void Win32WizardView::MakeFonts() {
  if (font_) DeleteObject(font_);
  if (headingFont_) DeleteObject(headingFont_);
  // Tahoma by its character height (negative: without the internal leading), Western.
  auto make = [this](int height, int weight) {
    return CreateFontW(-Scale(height), 0, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, L"Tahoma");
  };
  font_ = make(11, FW_NORMAL);
  headingFont_ = make(13, FW_BOLD);
}

// The controls in the order that is at once their drawing order, their tab order and
// the order in which assistive technology finds a field's name: page by page, on each
// page first the controls that take no focus, then the others in the design's tab order,
// each right after the label that names it; then the buttons.
void Win32WizardView::Build() {
  const ComponentDesign* notebook = design_.WithRole(ControlRole::PageContainer);
  if (!notebook) return;
  pages_ = design_.PagesOf(notebook->name);
  pagesRight_ = notebook->left + notebook->width;
  auto arrange = [this](std::string_view parent) {
    std::vector<const ComponentDesign*> children = design_.ChildrenOf(parent);
    std::map<std::string_view, const ComponentDesign*> namers;
    for (const auto* child : children)
      if (!child->focusControl.empty()) namers[child->focusControl] = child;
    std::vector<std::vector<const ComponentDesign*>> units;
    for (const auto* child : children) {
      if (!child->focusControl.empty() &&
          std::any_of(children.begin(), children.end(),
                      [&](auto* other) { return other->name == child->focusControl; }))
        continue;  // comes with the control it names
      std::vector<const ComponentDesign*> unit;
      if (auto namer = namers.find(child->name); namer != namers.end())
        unit.push_back(namer->second);
      unit.push_back(child);
      units.push_back(std::move(unit));
    }
    std::stable_sort(units.begin(), units.end(), [](const auto& a, const auto& b) {
      return a.back()->tabOrder < b.back()->tabOrder;
    });
    std::vector<const ComponentDesign*> order;
    for (const auto& unit : units) order.insert(order.end(), unit.begin(), unit.end());
    return order;
  };
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    const POINT origin{notebook->left + pages_[i]->left, notebook->top + pages_[i]->top};
    for (const auto* child : arrange(pages_[i]->name))
      CreateControl(*child, static_cast<int>(i), origin);
  }
  if (const auto* next = design_.WithRole(ControlRole::NextButton)) {
    const ComponentDesign* bar = nullptr;
    for (const auto& c : design_.components)
      if (c.name == next->parent) bar = &c;
    const POINT origin{bar ? bar->left : 0, bar ? bar->top : 0};
    barTop_ = origin.y;
    for (const auto* button : arrange(next->parent)) CreateControl(*button, -1, origin);
  }
  // A radio button group ends where the next control starts a group of its own.
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const bool startsGroup = !IsRadio(items_[i].design) || i == 0 ||
                             !IsRadio(items_[i - 1].design) || items_[i - 1].page != items_[i].page;
    LONG_PTR style = GetWindowLongPtrW(items_[i].window, GWL_STYLE);
    style = startsGroup ? (style | WS_GROUP) : (style & ~static_cast<LONG_PTR>(WS_GROUP));
    SetWindowLongPtrW(items_[i].window, GWL_STYLE, style);
  }
  for (const auto& item : items_)
    if (IsRadio(item.design)) UpdateRadioTabStops(*item.design);
  FillDrives();
  SetDefaultButton();
}

void Win32WizardView::CreateControl(const ComponentDesign& d, int page, POINT origin) {
  const wchar_t* windowClass = nullptr;
  DWORD style = WS_CHILD;
  DWORD exStyle = 0;
  std::wstring text = Utf8ToWide(d.text);
  switch (d.kind) {
    case ControlKind::Button:
      windowClass = L"BUTTON";
      style |= BS_PUSHBUTTON | WS_TABSTOP;
      break;
    case ControlKind::Label:
      windowClass = L"STATIC";
      style |= d.wraps ? SS_LEFT : SS_LEFTNOWORDWRAP;
      break;
    case ControlKind::RadioButton:
      windowClass = L"BUTTON";
      style |= BS_AUTORADIOBUTTON;
      break;
    case ControlKind::CheckBox:
      windowClass = L"BUTTON";
      style |= BS_AUTOCHECKBOX | WS_TABSTOP;
      break;
    case ControlKind::Edit:
    case ControlKind::NumericEdit:
    case ControlKind::DirectoryEdit:
      windowClass = L"EDIT";
      style |= ES_AUTOHSCROLL | WS_TABSTOP | (d.kind == ControlKind::NumericEdit ? ES_RIGHT : 0);
      exStyle |= WS_EX_CLIENTEDGE;
      break;
    case ControlKind::DriveList:
      windowClass = L"COMBOBOX";
      style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP;
      text.clear();
      break;
    case ControlKind::ProgressBar:
      windowClass = PROGRESS_CLASSW;
      text.clear();
      break;
    default:
      return;  // the form, the pages, the bar, the blank strip and non-visual components
  }
  Item item{&d, nullptr, {}, page};
  item.box = {origin.x + d.left, origin.y + d.top, origin.x + d.left + d.width,
              origin.y + d.top + d.height};
  const auto id = static_cast<UINT_PTR>(d.id.value);
  item.window = CreateWindowExW(exStyle, windowClass, text.c_str(), style, 0, 0, 0, 0, window_,
                                reinterpret_cast<HMENU>(id), GetModuleHandleW(nullptr), nullptr);
  if (!item.window) return;
  if ((d.kind == ControlKind::RadioButton || d.kind == ControlKind::CheckBox) && d.checked)
    SendMessageW(item.window, BM_SETCHECK, BST_CHECKED, 0);
  items_.push_back(item);
  switch (d.role) {
    case ControlRole::NextButton:
      next_ = item.window;
      break;
    case ControlRole::FinishButton:
      finish_ = item.window;
      break;
    case ControlRole::CancelButton:
      cancel_ = item.window;
      break;
    default:
      break;
  }
  if (d.kind == ControlKind::DriveList) drives_ = item.window;
  if (d.kind == ControlKind::NumericEdit) numericTexts_[item.window] = text;
  if (d.kind == ControlKind::ProgressBar) {
    progressBar_ = item.window;
    SendMessageW(progressBar_, PBM_SETRANGE32, 0, kBarSteps);
    SendMessageW(progressBar_, PBM_SETPOS, 0, 0);
  }
  if (d.kind == ControlKind::DirectoryEdit) {
    // The folder field: its text field, and right after it the button that opens the
    // folder chooser, which a keyboard user reaches with Tab.
    folder_ = item.window;
    Item button = item;
    button.chooser = true;
    button.window = CreateWindowExW(
        0, L"BUTTON", L"", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON | BS_ICON, 0, 0, 0, 0, window_,
        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kChooserButtonId)), GetModuleHandleW(nullptr),
        nullptr);
    if (!button.window) return;
    chooser_button_ = button.window;
    SHSTOCKICONINFO stock{};
    stock.cbSize = sizeof stock;
    if (SUCCEEDED(SHGetStockIconInfo(SIID_FOLDER, SHGSI_ICON | SHGSI_SMALLICON, &stock)))
      chooserIcon_ = stock.hIcon;
    // Wine 8 has no stock icons; the shell's own folder icon (its resource 4) is the same
    // picture. Without either, the button would show its clipped accessible name.
    if (HMODULE shell = GetModuleHandleW(L"shell32.dll"); !chooserIcon_ && shell)
      chooserIcon_ = static_cast<HICON>(LoadImageW(shell, MAKEINTRESOURCEW(4), IMAGE_ICON,
                                                   GetSystemMetrics(SM_CXSMICON),
                                                   GetSystemMetrics(SM_CYSMICON), 0));
    if (chooserIcon_)
      SendMessageW(button.window, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(chooserIcon_));
    items_.push_back(button);
  }
}

void Win32WizardView::PlaceControls() {
  for (const auto& item : items_) {
    const ComponentDesign& d = *item.design;
    RECT box{Scale(item.box.left), Scale(item.box.top), Scale(item.box.right),
             Scale(item.box.bottom)};
    if (d.kind == ControlKind::DirectoryEdit) {
      const int button = box.bottom - box.top;
      if (item.chooser)
        box.left = box.right - button;
      else
        box.right -= button;
    }
    if (d.kind == ControlKind::DriveList) {
      // The field itself is as high as designed; the item heights make it so.
      const int items = Scale(16);
      const int field = std::max(items, Scale(d.height) - 6);
      SendMessageW(item.window, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
      SendMessageW(item.window, CB_SETITEMHEIGHT, 0, items);
      box.bottom += Scale(kDropDownHeight);
    }
    SendMessageW(item.window, WM_SETFONT,
                 reinterpret_cast<WPARAM>(d.heading ? headingFont_ : font_), FALSE);
    SetWindowPos(item.window, nullptr, box.left, box.top, box.right - box.left,
                 box.bottom - box.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ArrangeTexts();
  InvalidateRect(window_, nullptr, TRUE);
}

// Labels size themselves to their text, as designed labels do: one that wraps grows
// downwards within its width, any other grows to the right; neither shrinks below its
// designed box, so a longer translation is never cut off. A line that would run past its
// page's right margin (the system's letters may be wider than the design's) breaks at
// its blanks there instead. Gives the text's width.
int Win32WizardView::FitLabel(const Item& item) {
  const ComponentDesign& d = *item.design;
  const std::wstring text = WindowText(item.window);
  HDC dc = GetDC(item.window);
  HGDIOBJ old = SelectObject(dc, d.heading ? headingFont_ : font_);
  auto measure = [&](int width, bool wraps) {
    RECT needed{0, 0, width, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed,
              DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | (wraps ? DT_WORDBREAK : DT_SINGLELINE));
    return needed;
  };
  bool wraps = d.wraps;
  RECT needed = measure(Scale(d.width), wraps);
  const int room = Scale(pagesRight_ - kPageMargin) - Scale(item.box.left);
  if (!wraps && item.page >= 0 && needed.right + 1 > room && room >= Scale(d.width)) {
    wraps = true;
    needed = measure(room, true);
  }
  SelectObject(dc, old);
  ReleaseDC(item.window, dc);
  LONG_PTR style = GetWindowLongPtrW(item.window, GWL_STYLE) & ~static_cast<LONG_PTR>(SS_TYPEMASK);
  SetWindowLongPtrW(item.window, GWL_STYLE, style | (wraps ? SS_LEFT : SS_LEFTNOWORDWRAP));
  const int width = d.wraps ? Scale(d.width)
                    : wraps ? room
                            : std::max<int>(Scale(d.width), needed.right + 1);
  const int height = std::max<int>(Scale(d.height), needed.bottom);
  SetWindowPos(item.window, nullptr, 0, 0, width, height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return static_cast<int>(needed.right) + 1;
}

// A label that names the field beside it on its line may need more room than the design
// left it (a translation, or the system's widths of the font's letters): the fields of
// that column on the page then start further right, all by as much, and keep their
// right edge, so that the label's text is whole and the column stays straight.
void Win32WizardView::ArrangeTexts() {
  std::map<std::pair<int, LONG>, int> shifts;  // page and designed left of a column
  std::vector<const Item*> named;              // the fields a label on their line names
  for (const auto& label : items_) {
    if (label.design->kind != ControlKind::Label) continue;
    const int textWidth = FitLabel(label);
    if (label.design->focusControl.empty()) continue;
    for (const auto& field : items_) {
      if (field.chooser || field.page != label.page ||
          field.design->name != label.design->focusControl || field.box.left <= label.box.left ||
          field.box.top >= label.box.bottom || label.box.top >= field.box.bottom)
        continue;
      named.push_back(&field);
      const int needed =
          Scale(label.box.left) + textWidth + Scale(kLabelGap) - Scale(field.box.left);
      int& shift = shifts[{field.page, field.box.left}];
      shift = std::max(shift, needed);
    }
  }
  for (const Item* field : named) {
    const int shift = shifts[{field->page, field->box.left}];
    const int left = Scale(field->box.left) + std::max(shift, 0);
    const int right = std::max(left + 1, Scale(field->box.right));
    SetWindowPos(field->window, nullptr, left, Scale(field->box.top), right - left,
                 Scale(field->box.bottom) - Scale(field->box.top), SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// The client area as designed, at the window's resolution: the frame is measured rather
// than computed, so that it holds whatever the system draws around the client area.
void Win32WizardView::FitClientArea() {
  const ComponentDesign& form = design_.components.front();
  const int width = Scale(form.width), height = Scale(form.height);
  RECT frame{0, 0, width, height};
  AdjustWindowRectExForDpi(&frame, kStyle, FALSE, kExStyle, dpi_);
  SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (int attempt = 0; attempt < 2; ++attempt) {
    RECT client{}, outer{};
    GetClientRect(window_, &client);
    GetWindowRect(window_, &outer);
    const int dx = width - client.right, dy = height - client.bottom;
    if (dx == 0 && dy == 0) return;
    SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left + dx,
                 outer.bottom - outer.top + dy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void Win32WizardView::LayOut(UINT dpi) {
  dpi_ = dpi;
  MakeFonts();
  PlaceControls();
  FitClientArea();
}

// The window at its monitor's resolution, or, where the monitor's work area cannot hold
// it so, at the largest resolution down to 96 dpi at which it fits: its buttons are then
// always within reach. The frame stays at the monitor's own resolution.
void Win32WizardView::FitToMonitor(HMONITOR monitor, UINT monitorDpi) {
  monitorDpi_ = monitorDpi;
  LayOut(monitorDpi);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!monitor || !GetMonitorInfoW(monitor, &info)) return;
  RECT client{}, outer{};
  GetClientRect(window_, &client);
  GetWindowRect(window_, &outer);
  const int frameWidth = (outer.right - outer.left) - client.right;
  const int frameHeight = (outer.bottom - outer.top) - client.bottom;
  const int freeWidth = info.rcWork.right - info.rcWork.left - frameWidth;
  const int freeHeight = info.rcWork.bottom - info.rcWork.top - frameHeight;
  const double scale = FittingScale(client.right, client.bottom, freeWidth, freeHeight,
                                    static_cast<double>(monitorDpi) / 96);
  if (scale >= 1.0) return;
  const ComponentDesign& form = design_.components.front();
  auto fits = [&](int dpi) {
    return MulDiv(form.width, dpi, 96) <= freeWidth && MulDiv(form.height, dpi, 96) <= freeHeight;
  };
  int dpi = std::max(96, static_cast<int>(monitorDpi * scale));
  while (dpi > 96 && !fits(dpi)) --dpi;
  while (dpi + 1 < static_cast<int>(monitorDpi) && fits(dpi + 1)) ++dpi;
  LayOut(static_cast<UINT>(dpi));
}

void Win32WizardView::Show(int showCommand) {
  if (!window_) return;
  const HMONITOR screen = MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY);
  FitToMonitor(screen, monitorDpi_);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(screen, &monitor);
  RECT outer{};
  GetWindowRect(window_, &outer);
  const RECT& area = monitor.rcWork;
  const int left = area.left + (area.right - area.left - (outer.right - outer.left)) / 2;
  const int top = area.top + (area.bottom - area.top - (outer.bottom - outer.top)) / 2;
  SetWindowPos(window_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(window_, showCommand);
  UpdateWindow(window_);
  if (HWND first = GetNextDlgTabItem(window_, nullptr, FALSE)) SetFocus(first);
}

void Win32WizardView::Run() {
  MSG message;
  while (!closed_ && GetMessageW(&message, nullptr, 0, 0) > 0) Dispatch(message);
}

void Win32WizardView::Dispatch(MSG& message) {
  if (PressFrontButton(message)) return;
  if (window_ && IsDialogMessageW(window_, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

// The dialog manager would let Return press whichever button has the focus (Cancel
// included, which then asks to end the installation); here it presses the front button,
// as a dialog's default button, from every control. An open drop-down list keeps Return
// for itself, and with Next disabled Return does nothing.
bool Win32WizardView::PressFrontButton(const MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_RETURN || !window_) return false;
  if (message.hwnd != window_ && !IsChild(window_, message.hwnd)) return false;
  for (int modifier : {VK_SHIFT, VK_CONTROL, VK_MENU})
    if (GetKeyState(modifier) < 0) return false;
  if (drives_ && (message.hwnd == drives_ || IsChild(drives_, message.hwnd)) &&
      SendMessageW(drives_, CB_GETDROPPEDSTATE, 0, 0))
    return false;
  const HWND front = front_ == FrontButton::Next ? next_ : finish_;
  if (front)
    SendMessageW(window_, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(front), BN_CLICKED),
                 reinterpret_cast<LPARAM>(front));
  return true;
}

void Win32WizardView::OnClick(ControlId control, std::function<void()> handler) {
  clickHandlers_[control.value] = std::move(handler);
}

void Win32WizardView::LanguageChanged() {
  if (chooser_button_)
    SetWindowTextW(chooser_button_, Utf8ToWide(_(N_("Choose a folder"))).c_str());
}

const Win32WizardView::Item* Win32WizardView::Find(ControlId control) const {
  for (const auto& item : items_)
    if (item.design->id == control) return &item;
  return nullptr;
}

HWND Win32WizardView::Control(ControlId control) const {
  const Item* item = Find(control);
  return item ? item->window : nullptr;
}

bool Win32WizardView::NextEnabled() const {
  return next_ && IsWindowEnabled(next_);
}

bool Win32WizardView::CancelVisible() const {
  return cancel_ && !cancelHidden_;
}

void Win32WizardView::ShowPage(int index) {
  if (!IsPageChange(PageIndex(), PageCount(), index)) return;
  const bool focusInside = FocusInsidePages();
  page_ = index;
  ShowPageControls();
  if (focusInside) FocusFirstControl();
  if (onPage_) onPage_(index);
}

void Win32WizardView::ShowPageControls() {
  for (const auto& item : items_) {
    bool visible = item.design->visible;
    if (item.page >= 0) visible = visible && item.page == page_;
    if (item.window == cancel_) visible = !cancelHidden_;
    if (item.window == next_) visible = front_ == FrontButton::Next;
    if (item.window == finish_) visible = front_ == FrontButton::Finish;
    ShowWindow(item.window, visible ? SW_SHOWNA : SW_HIDE);
  }
}

bool Win32WizardView::FocusInsidePages() const {
  const HWND focus = GetFocus();
  if (!focus) return false;
  for (const auto& item : items_)
    if (item.page >= 0 && (item.window == focus || IsChild(item.window, focus))) return true;
  return false;
}

void Win32WizardView::FocusFirstControl() {
  for (const auto& item : items_) {
    if (item.page != page_) continue;
    const LONG_PTR style = GetWindowLongPtrW(item.window, GWL_STYLE);
    if ((style & WS_TABSTOP) && IsWindowVisible(item.window) && IsWindowEnabled(item.window)) {
      SetFocus(item.window);
      return;
    }
  }
  // A page without a field: the focus goes to the front button.
  SetFocus(front_ == FrontButton::Next ? next_ : finish_);
}

void Win32WizardView::SetNextEnabled(bool enabled) {
  if (next_) EnableWindow(next_, enabled);
}

void Win32WizardView::HideCancel() {
  if (!cancel_) return;
  cancelHidden_ = true;
  if (GetFocus() == cancel_) SetFocus(front_ == FrontButton::Next ? next_ : finish_);
  ShowWindow(cancel_, SW_HIDE);
}

void Win32WizardView::BringFinishToFront() {
  if (!finish_) return;
  front_ = FrontButton::Finish;
  // Finish takes Next's place in sight, in the keyboard's reach and as the default
  // button; the focus stays on the button in that place.
  ShowWindow(finish_, SW_SHOWNA);
  if (GetFocus() == next_) SetFocus(finish_);
  ShowWindow(next_, SW_HIDE);
  SetDefaultButton();
}

void Win32WizardView::SetDefaultButton() {
  const bool next = front_ == FrontButton::Next;
  if (next_) SendMessageW(next_, BM_SETSTYLE, next ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  if (finish_) SendMessageW(finish_, BM_SETSTYLE, next ? BS_PUSHBUTTON : BS_DEFPUSHBUTTON, TRUE);
}

void Win32WizardView::SetCursor(Cursor cursor) {
  const bool busy = cursor == Cursor::HourGlass;
  if (busy == busy_) return;
  busy_ = busy;
  ::SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(busy ? 32514 : 32512)));  // wait, arrow
  if (!busy) CloseIfAsked();
}

void Win32WizardView::ProcessMessages() {
  CloseIfAsked();
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // The event loop it was meant for still gets it.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    Dispatch(message);
  }
}

// The window keeps drawing and answering the system while the user's clicks and keys
// wait in the queue; a close request that reaches the window meanwhile is kept.
void Win32WizardView::ProcessWindowMessages() {
  if (holdingInput_) return;
  holdingInput_ = true;
  MSG message;
  for (int handled = 0;
       handled < kWindowMessagesPerPass &&
       PeekMessageW(&message, nullptr, 0, 0,
                    PM_REMOVE | PM_QS_PAINT | PM_QS_SENDMESSAGE | PM_QS_POSTMESSAGE);
       ++handled) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  holdingInput_ = false;
  if (!busy_) CloseIfAsked();
}

void Win32WizardView::CloseIfAsked() {
  if (std::exchange(closeAsked_, false)) Close();
}

bool Win32WizardView::Checked(ControlId control) const {
  const Item* item = Find(control);
  return item && SendMessageW(item->window, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

std::string Win32WizardView::Text(ControlId control) const {
  if (control == design_.components.front().id) return WideToUtf8(WindowText(window_));
  const Item* item = Find(control);
  return item ? WideToUtf8(WindowText(item->window)) : std::string();
}

void Win32WizardView::SetText(ControlId control, std::string_view text) {
  const std::wstring value = Utf8ToWide(text);
  if (control == design_.components.front().id) {
    SetWindowTextW(window_, value.c_str());
    return;
  }
  const Item* item = Find(control);
  if (!item) return;
  if (auto numeric = numericTexts_.find(item->window); numeric != numericTexts_.end())
    numeric->second = value;
  SetWindowTextW(item->window, value.c_str());
  if (item->design->kind == ControlKind::Label) {
    ArrangeTexts();
    InvalidateRect(window_, nullptr, TRUE);
  }
}

std::int32_t Win32WizardView::AsInteger(ControlId control) const {
  return ParseWholeNumber(Text(control));
}

void Win32WizardView::FillDrives() {
  if (!drives_) return;
  SendMessageW(drives_, CB_RESETCONTENT, 0, 0);
  for (HICON icon : driveIcons_)
    if (icon) DestroyIcon(icon);
  driveIcons_.clear();
  std::vector<char> letters;
  for (const auto& drive : files_.FixedDrives()) {
    const DriveLook look = LookOfDrive(drive.root.wstring());
    letters.push_back(drive.letter);
    driveIcons_.push_back(look.icon);
    SendMessageW(drives_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(look.displayName.c_str()));
  }
  driveList_.emplace(std::move(letters), files_.CurrentDrive());
  SendMessageW(drives_, CB_SETCURSEL, static_cast<WPARAM>(driveList_->SelectedIndex()), 0);
}

char Win32WizardView::Drive() const {
  return driveList_ ? driveList_->Drive() : '\0';
}

void Win32WizardView::SetDrive(char letter) {
  if (!driveList_) return;
  driveList_->SetDrive(letter);
  SendMessageW(drives_, CB_SETCURSEL, static_cast<WPARAM>(driveList_->SelectedIndex()), 0);
}

void Win32WizardView::SetProgressMax(std::int64_t max) {
  progressMax_ = max;
  UpdateProgressBar();
}

void Win32WizardView::SetProgressPosition(std::int64_t position) {
  progressPosition_ = position;
  UpdateProgressBar();
}

void Win32WizardView::UpdateProgressBar() {
  if (!progressBar_) return;
  // With no known end the bar moves to show that work goes on.
  const bool marquee = progressMax_ == 0;
  const LONG_PTR style = GetWindowLongPtrW(progressBar_, GWL_STYLE);
  if (marquee != ((style & PBS_MARQUEE) != 0)) {
    SetWindowLongPtrW(
        progressBar_, GWL_STYLE,
        marquee ? (style | PBS_MARQUEE) : (style & ~static_cast<LONG_PTR>(PBS_MARQUEE)));
    SendMessageW(progressBar_, PBM_SETMARQUEE, marquee, 0);
  }
  if (marquee) return;
  int steps = 0;
  if (progressMax_ > 0 && progressPosition_ > 0) {
    const std::int64_t position = std::min(progressPosition_, progressMax_);
    steps = static_cast<int>(static_cast<long double>(position) * kBarSteps /
                             static_cast<long double>(progressMax_));
  }
  SendMessageW(progressBar_, PBM_SETPOS, static_cast<WPARAM>(steps), 0);
}

void Win32WizardView::Close() {
  if (closed_) return;
  closed_ = true;
  if (onClosed_) onClosed_();
  if (window_) ShowWindow(window_, SW_HIDE);
}

bool Win32WizardView::AskQuestion(std::string_view caption, std::string_view message,
                                  DefaultAnswer preselected) {
  return AskYesNo(window_, caption, message, preselected == DefaultAnswer::No);
}

void Win32WizardView::ShowErrorBox(std::string_view caption, std::string_view message,
                                   ErrorBoxKind kind) {
  ShowErrorMessage(window_, caption, message, kind == ErrorBoxKind::Error);
}

void Win32WizardView::UpdateRadioTabStops(const ComponentDesign& clicked) {
  // Tab reaches a group of radio buttons at its selected button; the arrow keys move
  // within the group.
  auto at = std::find_if(items_.begin(), items_.end(),
                         [&](const Item& item) { return item.design == &clicked; });
  if (at == items_.end()) return;
  auto first = at;
  while (first != items_.begin() && IsRadio(std::prev(first)->design) &&
         std::prev(first)->page == at->page &&
         !(GetWindowLongPtrW(first->window, GWL_STYLE) & WS_GROUP))
    --first;
  bool anyChecked = false;
  auto last = first;
  for (; last != items_.end() && IsRadio(last->design) && last->page == at->page; ++last) {
    if (last != first && (GetWindowLongPtrW(last->window, GWL_STYLE) & WS_GROUP)) break;
    anyChecked = anyChecked || SendMessageW(last->window, BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  for (auto it = first; it != last; ++it) {
    const bool stop =
        SendMessageW(it->window, BM_GETCHECK, 0, 0) == BST_CHECKED || (!anyChecked && it == first);
    LONG_PTR style = GetWindowLongPtrW(it->window, GWL_STYLE);
    style = stop ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
    SetWindowLongPtrW(it->window, GWL_STYLE, style);
  }
}

void Win32WizardView::Choose() {
  if (!folder_ || !chooser_) return;
  const auto start = files_.ToNative(WideToUtf8(WindowText(folder_)));
  const auto chosen = chooser_(window_, start.value_or(std::filesystem::path()));
  if (!chosen || !onChosen_) return;
  onChosen_(files_.ToWindows(*chosen));
}

void Win32WizardView::OnCommand(int id, int code, HWND control) {
  if (!control) return;  // the dialog keys' IDOK and IDCANCEL: no button of ours
  if (control == drives_) {
    if (code == CBN_SELCHANGE && driveList_)
      driveList_->SelectIndex(static_cast<int>(SendMessageW(drives_, CB_GETCURSEL, 0, 0)));
    return;
  }
  if (auto numeric = numericTexts_.find(control); numeric != numericTexts_.end()) {
    if (code != EN_CHANGE) return;
    // Whole numbers only: a change that makes anything else is taken back.
    const std::wstring text = WindowText(control);
    if (IsWholeNumberInput(WideToUtf8(text))) {
      numeric->second = text;
    } else {
      DWORD start = 0;
      SendMessageW(control, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
      SetWindowTextW(control, numeric->second.c_str());
      const auto caret =
          std::min<DWORD>(start > 0 ? start - 1 : 0, static_cast<DWORD>(numeric->second.size()));
      SendMessageW(control, EM_SETSEL, caret, caret);
      MessageBeep(MB_OK);
    }
    return;
  }
  if (code != BN_CLICKED) return;
  if (!IsWindowEnabled(control) || !IsWindowVisible(control)) return;
  if (control == chooser_button_) {
    Choose();
    return;
  }
  for (const auto& item : items_)
    if (item.window == control && IsRadio(item.design)) UpdateRadioTabStops(*item.design);
  if (auto handler = clickHandlers_.find(id); handler != clickHandlers_.end() && handler->second)
    handler->second();
}

LRESULT CALLBACK Win32WizardView::Procedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* view =
        static_cast<Win32WizardView*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    view->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
  }
  auto* view = reinterpret_cast<Win32WizardView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!view) return DefWindowProcW(window, message, wParam, lParam);
  return view->Handle(message, wParam, lParam);
}

LRESULT Win32WizardView::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      return 0;
    case DM_GETDEFID: {
      const HWND front = front_ == FrontButton::Next ? next_ : finish_;
      if (!front) break;
      return MAKELRESULT(GetDlgCtrlID(front), DC_HASDEFID);
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      const auto dc = reinterpret_cast<HDC>(wParam);
      const auto control = reinterpret_cast<HWND>(lParam);
      COLORREF color = GetSysColor(COLOR_WINDOWTEXT);
      for (const auto& item : items_)
        if (item.window == control && item.design->red) color = RGB(255, 0, 0);
      SetTextColor(dc, color);
      SetBkColor(dc, RGB(255, 255, 255));
      return reinterpret_cast<LRESULT>(white_);
    }
    case WM_MEASUREITEM: {
      auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (measure->CtlType != ODT_COMBOBOX) break;
      const Item* item = nullptr;
      for (const auto& i : items_)
        if (static_cast<UINT>(i.design->id.value) == measure->CtlID) item = &i;
      measure->itemHeight =
          measure->itemID == static_cast<UINT>(-1) && item
              ? static_cast<UINT>(std::max(Scale(16), Scale(item->design->height) - 6))
              : static_cast<UINT>(Scale(16));
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (draw->hwndItem != drives_) break;
      const HICON icon = draw->itemID < driveIcons_.size() ? driveIcons_[draw->itemID] : nullptr;
      DrawDriveItem(*draw, icon, dpi_);
      return TRUE;
    }
    case WM_PAINT: {
      // The button bar: one line along its top edge.
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window_, &paint);
      RECT client;
      GetClientRect(window_, &client);
      const int top = Scale(barTop_);
      RECT shadow{0, top, client.right, top + 1};
      RECT light{0, top + 1, client.right, top + 2};
      FillRect(dc, &shadow, GetSysColorBrush(COLOR_BTNSHADOW));
      FillRect(dc, &light, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
      EndPaint(window_, &paint);
      return 0;
    }
    case WM_SETCURSOR:
      if (busy_) {
        ::SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32514)));  // IDC_WAIT
        return TRUE;
      }
      break;
    case WM_ACTIVATE:
      // The focus comes back to the control that had it, as in a dialog.
      if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus && IsChild(window_, focus)) savedFocus_ = focus;
      } else if (savedFocus_ && IsWindow(savedFocus_) && IsWindowVisible(savedFocus_)) {
        SetFocus(savedFocus_);
        return 0;
      }
      break;
    case WM_CLOSE:
      if (holdingInput_) {
        closeAsked_ = true;
        return 0;
      }
      Close();
      return 0;
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      const HMONITOR monitor = MonitorFromRect(suggested, MONITOR_DEFAULTTONEAREST);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      FitToMonitor(monitor, LOWORD(wParam));
      // Where the window would reach past the monitor's work area, it moves back in.
      MONITORINFO info{};
      info.cbSize = sizeof info;
      RECT outer{};
      if (GetMonitorInfoW(monitor, &info) && GetWindowRect(window_, &outer)) {
        const RECT& work = info.rcWork;
        const LONG left =
            std::max(work.left, std::min(outer.left, work.right - (outer.right - outer.left)));
        const LONG top =
            std::max(work.top, std::min(outer.top, work.bottom - (outer.bottom - outer.top)));
        SetWindowPos(window_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      InvalidateRect(window_, nullptr, TRUE);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace setup
