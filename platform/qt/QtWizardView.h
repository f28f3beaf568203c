// The wizard window on Qt Widgets, built from a design table: it shows what the logic
// sets and passes the user's clicks on; it decides nothing.
#pragma once

#include <QRect>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/base/FileSystem.h"
#include "platform/view/DriveList.h"
#include "platform/view/FormResource.h"
#include "platform/view/WizardView.h"

class QComboBox;
class QLineEdit;
class QProgressBar;
class QStackedWidget;

namespace setup {

class DesignLabel;

class QtWizardView final : public QWidget, public IWizardView {
 public:
  // Chooses a folder, starting at a native folder; no value when the user cancels.
  using FolderChooser = std::function<std::optional<std::filesystem::path>(
      QWidget* owner, const std::filesystem::path& start)>;

  QtWizardView(const FormResource& design, const FileSystem& files);
  ~QtWizardView() override;

  // Binds a control's click to a handler.
  void OnClick(const std::string& control, std::function<void()> handler);
  // Replaces the system's folder chooser (tests).
  void SetFolderChooser(FolderChooser chooser) { chooseFolder_ = std::move(chooser); }

  // The widget of a designed control; nullptr for an unknown name.
  QWidget* Control(std::string_view name) const;

  // State as the user sees it.
  FrontButton Front() const { return front_; }
  bool NextEnabled() const;
  bool CancelVisible() const;
  Cursor CurrentCursor() const { return busy_ ? Cursor::HourGlass : Cursor::Default; }
  std::int64_t ProgressMax() const { return progressMax_; }
  std::int64_t ProgressPosition() const { return progressPosition_; }
  bool WasClosed() const { return closed_; }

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
  bool Checked(std::string_view control) const override;
  std::string Text(std::string_view control) const override;
  void SetText(std::string_view control, std::string_view text) override;
  std::int32_t AsInteger(std::string_view control) const override;
  char Drive() const override;
  void SetDrive(char letter) override;
  void SetProgressMax(std::int64_t max) override;
  void SetProgressPosition(std::int64_t position) override;
  void Close() override;
  bool AskQuestion(std::string_view caption, std::string_view message) override;
  void ShowErrorBox(std::string_view caption, std::string_view message, ErrorBoxKind kind) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* Build(const ComponentDesign& design, QWidget* parent);
  void BuildChildren(const FormResource& design, const ComponentDesign& parent, QWidget* widget);
  void ChooseFolder();
  void UpdateProgressBar();
  void FocusFirstControl(QWidget* page);
  void FitLabel(DesignLabel* label);
  void CloseIfAsked();

  const FileSystem& files_;
  std::map<std::string, QWidget*, std::less<>> controls_;
  std::map<DesignLabel*, QRect> labelBoxes_;  // each label's designed box
  QStackedWidget* notebook_ = nullptr;
  QComboBox* driveCombo_ = nullptr;
  QLineEdit* folderEdit_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  std::optional<DriveList> drives_;
  FrontButton front_ = FrontButton::Next;
  bool busy_ = false;
  bool closed_ = false;
  bool holdingInput_ = false;  // inside ProcessWindowMessages
  bool closeAsked_ = false;    // a close that came while input was held
  std::int64_t progressMax_ = 100;
  std::int64_t progressPosition_ = 0;
  std::map<std::string, std::function<void()>, std::less<>> clickHandlers_;
  FolderChooser chooseFolder_;
};

}  // namespace setup
