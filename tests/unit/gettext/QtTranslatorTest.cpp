/*
 * Tests for GettextTranslator, which feeds Gettext lookups into Qt's translation mechanism. The
 * fixture compiles a French catalogue with one context entry and creates a QApplication, then a
 * Gettext on a temporary folder and a translator over it. SetUp installs the translator and
 * TearDown removes it. The tests check that message box buttons follow UseLanguage, that a box
 * built before the translator arrives is translated, and that a context entry is preferred to the
 * bare text. They also check that the shipped catalogues leave no text of common Qt dialogs to a
 * catch-all translator installed beneath them.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <memory>
#include <set>

#include "platform/gettext/Gettext.h"
#include "platform/qtgettext/GettextTranslator_posix.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "unit/gettext/CatalogFixture.h"

namespace setup {
namespace {

class QtTranslatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        test::CompileCatalog(test::CatalogPath(base_.Path(), "fr"),
                             {{"&Yes", "&Oui"},
                              {"&No", "&Non"},
                              {"&Cancel", "&Annuler"},
                              {"&Cancel", "Annuler (dans le contexte)", "QPlatformTheme"}}));
    QCoreApplication::installTranslator(&translator_);
  }
  void TearDown() override { QCoreApplication::removeTranslator(&translator_); }

  // A fresh box is built on each call, so its buttons take their text from the language current at
  // that moment.
  static std::string ButtonText(QMessageBox::StandardButton which) {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    return box.button(which)->text().toStdString();
  }

  static std::string Translate(const char* context, const char* text) {
    return QCoreApplication::translate(context, text).toStdString();
  }

  int argc_ = 1;
  // QApplication keeps argc and argv, so both are members declared before app_, and argv must
  // point to writable chars.
  char name_[16] = "gettext_tests";
  char* argv_[2] = {name_, nullptr};
  // Members are built in declaration order, so the application exists before the translator and
  // the translator is destroyed before gettext_.
  QApplication app_{argc_, argv_};
  test::TempDir base_;
  Gettext gettext_{base_.Path()};
  GettextTranslator translator_{gettext_};
};

TEST_F(QtTranslatorTest, QuestionBoxButtonsFollowTheLanguage) {
  // No "nl" catalogue exists in base_, so the buttons keep their source texts.
  gettext_.UseLanguage("nl");
  EXPECT_EQ(ButtonText(QMessageBox::Yes), "&Yes");
  EXPECT_EQ(ButtonText(QMessageBox::No), "&No");
  gettext_.UseLanguage("fr");
  EXPECT_EQ(ButtonText(QMessageBox::Yes), "&Oui");
  EXPECT_EQ(ButtonText(QMessageBox::No), "&Non");
}

TEST_F(QtTranslatorTest, BoxShownBeforeTheTranslatorArrivedIsTranslatedToo) {
  QCoreApplication::removeTranslator(&translator_);
  QMessageBox box;
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  gettext_.UseLanguage("fr");
  QCoreApplication::installTranslator(&translator_);
  // Delivers the language-change event that installing a translator posts, so the existing box
  // re-reads its button texts.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(box.button(QMessageBox::Yes)->text().toStdString(), "&Oui");
}

TEST_F(QtTranslatorTest, ContextEntryFirstThenTheBareText) {
  gettext_.UseLanguage("fr");
  // The "QPlatformTheme" context entry wins. Any other context falls back to the bare "&Cancel",
  // and a text with no entry at all comes back unchanged.
  EXPECT_EQ(Translate("QPlatformTheme", "&Cancel"), "Annuler (dans le contexte)");
  EXPECT_EQ(Translate("QDialogButtonBox", "&Cancel"), "&Annuler");
  EXPECT_EQ(Translate("QPlatformTheme", "&Yes"), "&Oui");
  EXPECT_EQ(Translate("QPlatformTheme", "Apply"), "Apply");
  // Qt skips translators that report themselves empty.
  EXPECT_FALSE(translator_.isEmpty());
}

// Installed before the catalogue's translator, so asked only for what it left alone.
class Untranslated final : public QTranslator {
 public:
  mutable std::set<std::string> asked;

  // Records "context | text" and returns an empty string, so Qt keeps the source text.
  QString translate(const char* context, const char* text, const char*, int) const override {
    const std::string where = context ? context : "";
    const std::string what = text ? text : "";
    // Key names and shortcuts show only in tooltips, the layout direction is no text,
    // and a file error of the folder chooser's model never reaches the user.
    const bool aside = where == "QShortcut" || where == "QGuiApplication" || where == "QIODevice" ||
                       what.rfind("Alt+", 0) == 0 || what == "Show ";
    // Empty texts and the texts set aside above are not recorded.
    if (!what.empty() && !aside) asked.insert(where + " | " + what);
    return {};
  }
  // Reports itself not empty, so Qt does not skip it.
  bool isEmpty() const override { return false; }
};

// The shipped catalogues, French and the Dutch one of the toolkit's texts, answer every
// text of the message boxes, of a text field's context menu and of the folder chooser.
TEST_F(QtTranslatorTest, ShippedCataloguesCoverTheBoxesTheTextMenuAndTheFolderChooser) {
  QCoreApplication::removeTranslator(&translator_);
  // Each language gets its own folder, with a catalogue compiled from po/<language>.po under
  // msgfmt --check.
  for (const std::string language : {"fr", "nl"}) {
    SCOPED_TRACE(language);
    test::TempDir base;
    const auto file = test::CatalogPath(base.Path(), language);
    std::filesystem::create_directories(file.parent_path());
    ASSERT_EQ(test::RunCommand({"msgfmt", "--check", "-o", file.string(),
                                std::string(SETUP_SOURCE_DIR) + "/po/" + language + ".po"}),
              0);
    Gettext gettext(base.Path());
    gettext.UseLanguage(language);
    Untranslated untranslated;
    GettextTranslator shipped(gettext);
    QCoreApplication::installTranslator(&untranslated);
    // Qt asks the translator installed last first, so shipped answers before untranslated.
    QCoreApplication::installTranslator(&shipped);
    std::string yes;
    {
      QLineEdit edit(QStringLiteral("x"));
      // createStandardContextMenu hands the menu to the caller, so the unique_ptr deletes it.
      const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
      QFileDialog chooser(nullptr, QString(), QString::fromStdString(base.Path().string()));
      chooser.setFileMode(QFileDialog::Directory);
      chooser.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
      chooser.show();
      // Lets the shown chooser build its views and ask for their texts.
      QCoreApplication::processEvents();
      QMessageBox question(QMessageBox::Question, {}, {}, QMessageBox::Yes | QMessageBox::No);
      QMessageBox error(QMessageBox::Critical, {}, {}, QMessageBox::Ok);
      // Copied while the box still exists, because it is destroyed at the end of the block.
      yes = question.button(QMessageBox::Yes)->text().toStdString();
    }
    QCoreApplication::removeTranslator(&shipped);
    QCoreApplication::removeTranslator(&untranslated);
    EXPECT_EQ(yes, language == "fr" ? "&Oui" : "&Ja");
    // Each text that reached the catch-all is reported as its own failure.
    for (const auto& text : untranslated.asked) ADD_FAILURE() << "untranslated: " << text;
  }
}

}  // namespace
}  // namespace setup
