// The wizard window on the Win32 API, built from a design table: real controls that show
// what the logic sets and pass the user's clicks on; it decides nothing. Its places come
// from the design at 96 dots per inch and follow the monitor's resolution.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/FileSystem.h"
#include "platform/view/DriveList.h"
#include "platform/view/FormResource.h"
#include "platform/view/WizardView.h"
#include "platform/win32/FolderChooser.h"

namespace setup {

class Win32WizardView final : public IWizardView {
 public:
  // The control id of the folder field's chooser button (the design's ids are far below).
  static constexpr int kChooserButtonId = 0x7F00;

  // Builds the window hidden; Show puts it centred on its monitor.
  Win32WizardView(const FormResource& design, const FileSystem& files);
  ~Win32WizardView() override;
  Win32WizardView(const Win32WizardView&) = delete;
  Win32WizardView& operator=(const Win32WizardView&) = delete;

  // The default shows the window as the program that started Setup asked.
  void Show(int showCommand = SW_SHOWDEFAULT);
  // Dispatches the window's events until it is closed.
  void Run();

  // Replaces the system's folder chooser (tests).
  void SetFolderChooser(FolderChooser chooser) { chooser_ = std::move(chooser); }

  HWND Window() const { return window_; }
  // The window of a designed control; nullptr for an unknown identity or one without a
  // window of its own (the form is Window()).
  HWND Control(ControlId control) const;
  HWND ChooserButton() const { return chooser_button_; }
  // The resolution the window is laid out for: its monitor's, or less on a monitor whose
  // work area cannot hold the window at its own resolution (never below 96).
  UINT Dpi() const { return dpi_; }
  UINT MonitorDpi() const { return monitorDpi_; }
  // A length of the design at the window's resolution.
  int Scale(int designPixels) const;

  // State as the user sees it.
  FrontButton Front() const { return front_; }
  bool NextEnabled() const;
  bool CancelVisible() const;
  Cursor CurrentCursor() const { return busy_ ? Cursor::HourGlass : Cursor::Default; }
  std::int64_t ProgressMax() const { return progressMax_; }
  std::int64_t ProgressPosition() const { return progressPosition_; }

  // IWizardView
  int PageIndex() const override { return page_; }
  int PageCount() const override { return static_cast<int>(pages_.size()); }
  void ShowPage(int index) override;
  void SetNextEnabled(bool enabled) override;
  void HideCancel() override;
  void BringFinishToFront() override;
  void SetCursor(Cursor cursor) override;
  void ProcessMessages() override;
  void ProcessWindowMessages() override;
  bool Checked(ControlId control) const override;
  std::string Text(ControlId control) const override;
  void SetText(ControlId control, std::string_view text) override;
  std::int32_t AsInteger(ControlId control) const override;
  char Drive() const override;
  void SetDrive(char letter) override;
  void SetProgressMax(std::int64_t max) override;
  void SetProgressPosition(std::int64_t position) override;
  void Close() override;
  bool AskQuestion(std::string_view caption, std::string_view message,
                   DefaultAnswer preselected = DefaultAnswer::Yes) override;
  void ShowErrorBox(std::string_view caption, std::string_view message, ErrorBoxKind kind) override;
  void LanguageChanged() override;
  bool WasClosed() const override { return closed_; }
  void OnClick(ControlId control, std::function<void()> handler) override;
  void OnFolderChosen(FolderChosenHandler handler) override { onChosen_ = std::move(handler); }
  void OnPageShown(std::function<void(int)> handler) override { onPage_ = std::move(handler); }
  void OnClosed(std::function<void()> handler) override { onClosed_ = std::move(handler); }

 private:
  // A control of the window with what its design says about it.
  struct Item {
    const ComponentDesign* design = nullptr;
    HWND window = nullptr;
    RECT box{};            // designed place on the form, at 96 dots per inch
    int page = -1;         // the page it sits on; -1 for the button bar
    bool chooser = false;  // the folder field's chooser button
  };

  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Build();
  void CreateControl(const ComponentDesign& design, int page, POINT origin);
  void PlaceControls();
  void MakeFonts();
  int FitLabel(const Item& item);
  void ArrangeTexts();
  void FitClientArea();
  void LayOut(UINT dpi);
  void FitToMonitor(HMONITOR monitor, UINT monitorDpi);
  // Return and Enter press the front button wherever the focus is.
  bool PressFrontButton(const MSG& message);
  void ShowPageControls();
  void OnCommand(int id, int code, HWND control);
  void UpdateRadioTabStops(const ComponentDesign& clicked);
  void FillDrives();
  void Choose();
  void UpdateProgressBar();
  void FocusFirstControl();
  bool FocusInsidePages() const;
  void SetDefaultButton();
  void CloseIfAsked();
  // One message as the event loop handles it: the dialog keys first.
  void Dispatch(MSG& message);
  const Item* Find(ControlId control) const;

  const FormResource& design_;
  const FileSystem& files_;
  HWND window_ = nullptr;
  HWND chooser_button_ = nullptr;
  UINT dpi_ = 96;
  UINT monitorDpi_ = 96;
  HFONT font_ = nullptr;
  HFONT headingFont_ = nullptr;
  HBRUSH white_ = nullptr;
  HICON chooserIcon_ = nullptr;
  std::vector<Item> items_;
  std::vector<const ComponentDesign*> pages_;
  int page_ = -1;
  HWND next_ = nullptr, finish_ = nullptr, cancel_ = nullptr;
  HWND drives_ = nullptr, folder_ = nullptr, progressBar_ = nullptr;
  std::optional<DriveList> driveList_;
  std::vector<HICON> driveIcons_;
  int barTop_ = 0;      // design top of the button bar
  int pagesRight_ = 0;  // design right edge of the pages
  FrontButton front_ = FrontButton::Next;
  bool cancelHidden_ = false;
  bool busy_ = false;
  bool closed_ = false;
  bool holdingInput_ = false;  // inside ProcessWindowMessages
  bool closeAsked_ = false;    // a close that came while input was held
  std::int64_t progressMax_ = 100;
  std::int64_t progressPosition_ = 0;
  std::map<int, std::function<void()>> clickHandlers_;
  std::map<HWND, std::wstring> numericTexts_;  // each numeric field's last whole number
  HWND savedFocus_ = nullptr;                  // the focus while the window is inactive
  FolderChosenHandler onChosen_;
  FolderChooser chooser_;
  std::function<void(int)> onPage_;
  std::function<void()> onClosed_;
};

}  // namespace setup
