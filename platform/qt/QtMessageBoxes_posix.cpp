/*
 * Shows modal Qt message boxes for a yes/no question and for an error. Each runs its own event
 * loop through exec. Texts arrive as UTF-8 and are shown as plain text, so markup-like characters
 * appear literally.
 */
#include "platform/qt/QtMessageBoxes_posix.h"

#include <QMessageBox>
#include <QPushButton>

namespace setup {
namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A lone carriage return breaks the line as on the system the texts were written for.
QString MessageText(std::string_view message) {
  QString text = FromUtf8(message);
  // Pairs are replaced first, so a carriage return followed by a line feed gives one line break,
  // not two.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

}  // namespace

bool AskYesNo(QWidget* owner, std::string_view caption, std::string_view message,
              bool yesByDefault) {
  QMessageBox box(QMessageBox::Question, FromUtf8(caption), MessageText(message),
                  QMessageBox::Yes | QMessageBox::No, owner);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(yesByDefault ? QMessageBox::Yes : QMessageBox::No);
  // Escape and the window's close box both answer No.
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void ShowErrorMessage(QWidget* owner, std::string_view caption, std::string_view message,
                      bool onTop) {
  QMessageBox box(QMessageBox::Critical, FromUtf8(caption), MessageText(message), QMessageBox::Ok,
                  owner);
  box.setTextFormat(Qt::PlainText);
  // Application modal, so no window of this program takes input until OK is pressed.
  box.setWindowModality(Qt::ApplicationModal);
  if (onTop) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  box.exec();
}

}  // namespace setup
