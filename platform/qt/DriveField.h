// The install drive list: a drop-down of the machine's fixed drives, each shown by its
// folder's name and letter.
#pragma once

#include <QComboBox>
#include <optional>

#include "platform/base/FileSystem.h"
#include "platform/view/DriveList.h"

namespace setup {

class DriveField final : public QComboBox {
 public:
  DriveField(const FileSystem& files, QWidget* parent);

  // The selected letter, upper case; '\0' when no drive is listed.
  char Drive() const { return drives_->Drive(); }
  // Selects the drive when it is listed.
  void SetDrive(char letter);
  // Lists the fixed drives the file system knows now.
  void Fill(const FileSystem& files);

  void showPopup() override;
  void hidePopup() override;

 private:
  void CollapseClosedList();

  std::optional<DriveList> drives_;
};

}  // namespace setup
