#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>

#include "platform/gettext/Gettext.h"
#include "platform/qtgettext/GettextTranslator.h"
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

  static std::string ButtonText(QMessageBox::StandardButton which) {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    return box.button(which)->text().toStdString();
  }

  static std::string Translate(const char* context, const char* text) {
    return QCoreApplication::translate(context, text).toStdString();
  }

  int argc_ = 1;
  char name_[16] = "gettext_tests";
  char* argv_[2] = {name_, nullptr};
  QApplication app_{argc_, argv_};
  test::TempDir base_;
  Gettext gettext_{base_.Path()};
  GettextTranslator translator_{gettext_};
};

TEST_F(QtTranslatorTest, QuestionBoxButtonsFollowTheLanguage) {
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
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(box.button(QMessageBox::Yes)->text().toStdString(), "&Oui");
}

TEST_F(QtTranslatorTest, ContextEntryFirstThenTheBareText) {
  gettext_.UseLanguage("fr");
  EXPECT_EQ(Translate("QPlatformTheme", "&Cancel"), "Annuler (dans le contexte)");
  EXPECT_EQ(Translate("QDialogButtonBox", "&Cancel"), "&Annuler");
  EXPECT_EQ(Translate("QPlatformTheme", "&Yes"), "&Oui");
  EXPECT_EQ(Translate("QPlatformTheme", "Apply"), "Apply");
  EXPECT_FALSE(translator_.isEmpty());
}

}  // namespace
}  // namespace setup
