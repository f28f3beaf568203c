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

 protected:
  // Return and Enter are left to the window, which presses its front button with them,
  // whatever keys the desktop's theme lets open the list (GNOME's and GTK's take Return
  // and Enter too); the list opens with Alt+Down, F4 or Space. In the open list they
  // choose the item, as the list itself handles them.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CollapseClosedList();

  std::optional<DriveList> drives_;
};

}  // namespace setup
