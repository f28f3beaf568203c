/*
 * Pairs a line edit with a square folder button that Tab reaches after the edit. The button
 * carries a translated accessible name and tool tip, which follow language changes. Clicking it
 * runs the chooser, starting at the native form of the edit's text or at the prefix. The Windows
 * form of the result, which may be none, goes to the handler set by OnChosen.
 */
#include "platform/qt/FolderField_posix.h"

#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

#include "platform/base/Translate.h"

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
    if (chosen.isEmpty()) return std::nullopt;
    return std::filesystem::path(chosen.toStdString());
  };
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  button_->setObjectName(QStringLiteral("folderChooser"));
  button_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  button_->setFixedSize(height, height);
  // A keyboard user opens the chooser too: Tab reaches the button after the field.
  button_->setFocusPolicy(Qt::StrongFocus);
  // Named at construction, so the button has its name and tool tip before any language change
  // arrives.
  NameButton();
  layout->addWidget(edit_);
  layout->addWidget(button_);
  setFocusProxy(edit_);
  connect(button_, &QToolButton::clicked, this, [this] { Choose(); });
}

QWidget* FolderField::ChooserButton() const {
  return button_;
}

void FolderField::NameButton() {
  // The tool tip repeats the accessible name, so a mouse user reads the same words a screen reader
  // speaks.
  button_->setAccessibleName(QString::fromStdString(_(N_("Choose a folder"))));
  button_->setToolTip(button_->accessibleName());
}

void FolderField::changeEvent(QEvent* event) {
  // A language switch retranslates the button's name and tool tip, and the base class still
  // handles the event afterwards.
  if (event->type() == QEvent::LanguageChange) NameButton();
  QWidget::changeEvent(event);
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
  // A cancel, or the lack of a handler, ends here. A folder that lies on no drive reaches the
  // handler as no value.
  if (!chosen || !onChosen_) return;
  onChosen_(files_.ToWindows(*chosen));
}

}  // namespace setup
