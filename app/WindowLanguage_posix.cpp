/*
 * Qt's side of the translation platform: while a returned QtTexts lives, a translator reading the
 * same catalogues is installed on the application, and translation warnings show in a Qt warning
 * box with no parent window.
 */
#include <QCoreApplication>
#include <QMessageBox>

#include "app/WindowLanguage.h"
#include "platform/qtgettext/GettextTranslator_posix.h"

namespace setup {
namespace {

// Qt's own texts ("&Yes", "&No") come from the same catalogues.
class QtTexts final : public ToolkitTexts {
 public:
  explicit QtTexts(Gettext& catalogues) : translator_(catalogues) {
    QCoreApplication::installTranslator(&translator_);
  }
  // Removed when destroyed, so Qt never keeps the address of a translator that is gone.
  ~QtTexts() override { QCoreApplication::removeTranslator(&translator_); }
  QtTexts(const QtTexts&) = delete;
  QtTexts& operator=(const QtTexts&) = delete;

 private:
  GettextTranslator translator_;
};

}  // namespace

std::unique_ptr<ToolkitTexts> TranslateToolkitTexts(Gettext& catalogues) {
  return std::make_unique<QtTexts>(catalogues);
}

void ShowTranslationWarning(const std::string& text) {
  QMessageBox::warning(nullptr, QStringLiteral("Setup"), QString::fromStdString(text));
}

}  // namespace setup
