#include "platform/qt/DriveField_posix.h"

#include <QAbstractItemView>
#include <QLayout>
#include <QSignalBlocker>
#include <QStyle>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/qt/EnterKey_posix.h"

namespace setup {
namespace {

// The display name of a drive: its folder's name and its letter, as in "drive_c (C:)".
QString DriveDisplayName(const FixedDrive& drive) {
  QString folder = QString::fromStdString(drive.root.filename().string());
  if (folder.isEmpty()) folder = QString::fromStdString(drive.root.string());
  return QStringLiteral("%1 (%2:)").arg(folder).arg(QLatin1Char(drive.letter));
}

}  // namespace

DriveField::DriveField(const FileSystem& files, QWidget* parent) : QComboBox(parent) {
  setIconSize(QSize(16, 16));
  Fill(files);
  connect(this, &QComboBox::currentIndexChanged, this,
          [this](int index) { drives_->SelectIndex(index); });
}

void DriveField::Fill(const FileSystem& files) {
  const QSignalBlocker quiet(this);
  clear();
  std::vector<char> letters;
  const QIcon icon = style()->standardIcon(QStyle::SP_DriveHDIcon);
  for (const auto& drive : files.FixedDrives()) {
    // A drive whose folder went away has nowhere to install to.
    std::error_code missing;
    if (!std::filesystem::is_directory(drive.root, missing)) continue;
    letters.push_back(drive.letter);
    addItem(icon, DriveDisplayName(drive));
  }
  drives_.emplace(std::move(letters), files.CurrentDrive());
  setCurrentIndex(drives_->SelectedIndex());
  CollapseClosedList();
}

void DriveField::showPopup() {
  QComboBox::showPopup();
  // The list's frame may keep its size from the last time, so its layout would not
  // place the collapsed list again by itself.
  if (QLayout* frame = view()->parentWidget()->layout()) {
    frame->invalidate();
    frame->activate();
  }
}

void DriveField::keyPressEvent(QKeyEvent* event) {
  if (IsPlainEnter(*event)) {
    event->ignore();
    return;
  }
  QComboBox::keyPressEvent(event);
}

void DriveField::hidePopup() {
  QComboBox::hidePopup();
  CollapseClosedList();
}

// Assistive technology judges whether an item of the drop-down list shows by its place
// inside the list alone, so the items of a closed list, even on a hidden page, would
// be read out as showing. A closed list takes no room: none of its items shows; opening
// it sizes it again.
void DriveField::CollapseClosedList() {
  view()->resize(0, 0);
}

void DriveField::SetDrive(char letter) {
  drives_->SetDrive(letter);
  setCurrentIndex(drives_->SelectedIndex());
}

}  // namespace setup
