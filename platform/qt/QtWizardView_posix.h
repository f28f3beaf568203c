// The wizard window on Qt Widgets, built from a design table: it shows what the logic
// sets and passes the user's clicks on; it decides nothing. It finds its buttons and
// page container by the role the design gives them.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/base/FileSystem.h"
#include "platform/qt/FolderField_posix.h"
#include "platform/qt/FormBuilder_posix.h"
#include "platform/view/FormResource.h"
#include "platform/view/WizardView.h"

class QProgressBar;
class QStackedWidget;

namespace setup {

class DriveField;

class QtWizardView final : public QWidget, public IWizardView {
 public:
  QtWizardView(const FormResource& design, const FileSystem& files);
  ~QtWizardView() override;

  // Replaces the system's folder chooser (tests).
  void SetFolderChooser(FolderField::Chooser chooser);

  // Lists the fixed drives again, once the prefix has new ones.
  void ReloadDrives();

  // The widget of a designed control; nullptr for an unknown identity.
  QWidget* Control(ControlId control) const;

  // State as the user sees it.
  FrontButton Front() const { return front_; }
  bool NextEnabled() const;
  bool CancelVisible() const;
  Cursor CurrentCursor() const { return busy_ ? Cursor::HourGlass : Cursor::Default; }
  std::int64_t ProgressMax() const { return progressMax_; }
  std::int64_t ProgressPosition() const { return progressPosition_; }

  // IWizardView
  int PageIndex() const override;
  int PageCount() const override;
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
  void OnFolderChosen(FolderChosenHandler handler) override;
  void OnPageShown(std::function<void(int)> handler) override { onPage_ = std::move(handler); }
  void OnClosed(std::function<void()> handler) override { onClosed_ = std::move(handler); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The one widget of a class, the only kind of that class the wizard has.
  template <typename Widget>
  Widget* Only() const;
  QWidget* WithRole(const FormResource& design, ControlRole role) const;
  void UpdateProgressBar();
  // Whether a control of the page took the focus.
  bool FocusFirstControl(QWidget* page);
  QWidget* FrontButtonWidget() const;
  // Keeps the focus on the window itself while no visible control may take it, so that
  // the toolkit does not hand it to the next button in the chain (Cancel).
  void ParkFocus();
  // The front button takes the focus when nothing the user chose holds it.
  void FocusFrontUnlessChosen();
  // A page without controls of its own is read out through the front button's
  // description; the front button is marked as the default button.
  void DescribeFrontButton();
  void CloseIfAsked();

  const FileSystem& files_;
  FormWidgets controls_;
  QStackedWidget* pages_ = nullptr;
  QWidget* next_ = nullptr;
  QWidget* finish_ = nullptr;
  QWidget* cancel_ = nullptr;
  DriveField* drives_ = nullptr;
  FolderField* folder_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  FrontButton front_ = FrontButton::Next;
  bool busy_ = false;
  bool closed_ = false;
  bool holdingInput_ = false;  // inside ProcessWindowMessages
  bool closeAsked_ = false;    // a close that came while input was held
  std::int64_t progressMax_ = 100;
  std::int64_t progressPosition_ = 0;
  std::map<ControlId, std::function<void()>> clickHandlers_;
  std::function<void(int)> onPage_;
  std::function<void()> onClosed_;
};

}  // namespace setup
