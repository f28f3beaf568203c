/*
 * Pairs a line edit with a square folder button. Clicking the button runs the chooser, which by
 * default is the Qt folder dialog, starting at the native form of the edit's text or at the
 * prefix. The chosen folder is turned into its Windows form and handed to the owner's handler.
 */
#include "platform/qt/FolderField.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

namespace setup {

FolderField::FolderField(const QString& text, int height, const FileSystem& files, QWidget* parent)
    : QWidget(parent),
      files_(files),
      edit_(new QLineEdit(text, this)),
      button_(new QToolButton(this)) {
  choose_ = [](QWidget* owner,
               const std::filesystem::path& start) -> std::optional<std::filesystem::path> {
    const QString chosen =
        QFileDialog::getExistingDirectory(owner, QString(), QString::fromStdString(start.string()));
    // An empty result is how the dialog reports a cancel, so it becomes no value and the handler
    // is never called.
    if (chosen.isEmpty()) return std::nullopt;
    return std::filesystem::path(chosen.toStdString());
  };
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  button_->setObjectName(QStringLiteral("folderChooser"));
  button_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  button_->setFixedSize(height, height);
  // The keyboard reaches the field; the chooser is for the mouse, as designed.
  button_->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(edit_);
  layout->addWidget(button_);
  // Focus given to the whole widget, by the tab chain or a label, lands in the edit.
  setFocusProxy(edit_);
  connect(button_, &QToolButton::clicked, this, [this] { Choose(); });
}

QString FolderField::text() const {
  return edit_->text();
}

void FolderField::setText(const QString& text) {
  edit_->setText(text);
}

void FolderField::Choose() {
  const auto start = files_.ToNative(edit_->text().toStdString());
  const auto chosen = choose_(window(), start.value_or(files_.Prefix()));
  // Nothing happens after a cancel or when OnChosen set no handler. A folder with no Windows form
  // still reaches the handler, as an empty optional.
  if (!chosen || !onChosen_) return;
  onChosen_(files_.ToWindows(*chosen));
}

}  // namespace setup
