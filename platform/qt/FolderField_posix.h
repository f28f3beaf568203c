// A folder field: a text field with a button beside it that opens a folder chooser.
// It reports the chosen folder as a Windows path text, or none when the folder lies on
// no drive; what to do with either is for its owner to decide.
#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/base/FileSystem.h"

class QLineEdit;
class QToolButton;

namespace setup {

class FolderField final : public QWidget {
 public:
  // Chooses a folder, starting at a native folder; no value when the user cancels.
  using Chooser = std::function<std::optional<std::filesystem::path>(
      QWidget* owner, const std::filesystem::path& start)>;
  using ChosenHandler = std::function<void(const std::optional<std::string>& windowsFolder)>;

  FolderField(const QString& text, int height, const FileSystem& files, QWidget* parent);

  QString text() const;
  void setText(const QString& text);

  void SetChooser(Chooser chooser) { choose_ = std::move(chooser); }
  // The button that opens the chooser; it takes the focus after the field.
  QWidget* ChooserButton() const;
  void OnChosen(ChosenHandler handler) { onChosen_ = std::move(handler); }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void Choose();
  void NameButton();

  const FileSystem& files_;
  QLineEdit* edit_;
  QToolButton* button_;
  Chooser choose_;
  ChosenHandler onChosen_;
};

}  // namespace setup
