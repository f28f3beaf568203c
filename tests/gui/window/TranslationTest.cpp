// The whole window translated through catalogues made by msgfmt: what changes, what
// the ignore rules keep, and a catalogue that is refused.
#include <gtest/gtest.h>
#include <QStackedWidget>
#include <QTest>

#include "app/SetupWindow_posix.h"
#include "support/ChildProcess.h"
#include "support/QtTestSupport.h"
#include "wizard/FormDesign.h"

namespace fs = std::filesystem;

namespace setup {
namespace {

// Builds a throwaway program folder with its own locale catalogues, opens the real window on it,
// and offers helpers to switch to French and read page names.
class WindowTranslationTest : public ::testing::Test {
 protected:
  // A catalogue for code below the program folder, from "key", "translation" pairs.
  void MakeCatalogue(const std::string& code,
                     const std::vector<std::pair<std::string, std::string>>& entries,
                     const std::string& charset = "UTF-8") {
    // The empty msgid's header entry carries the charset that msgfmt records in the catalogue.
    std::string po =
        "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=" + charset + "\\n\"\n";
    // Keys and texts go into the .po text as they stand, so none may hold a double quote or
    // backslash.
    for (const auto& [key, text] : entries)
      po += "\nmsgid \"" + key + "\"\nmsgstr \"" + text + "\"\n";
    // The source is always program_/fr.po, whatever the code, so each call overwrites the previous
    // source.
    test::WriteFile(program_ / "fr.po", po);
    const fs::path folder = program_ / "locale" / code / "LC_MESSAGES";
    fs::create_directories(folder);
    // ASSERT in a void helper only leaves the helper; the calling test carries on.
    ASSERT_EQ(test::RunCommand({"msgfmt", "-o", (folder / "default.mo").string(),
                                (program_ / "fr.po").string()}),
              0);
  }
  // Catalogues must already be in place, since translation_ is built from program_ here.
  void Open() {
    translation_ = std::make_unique<TranslationPlatform>(program_);
    SetTranslationIgnoreRules(translation_->Translator());
    window_ = std::make_unique<SetupWindow>(files_, *translation_, CompiledConfiguration());
    View().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&View()));
  }
  void ChooseFrench() {
    QTest::mouseClick(View().Control(control::kFrench), Qt::LeftButton, {}, QPoint(8, 8));
    QTest::mouseClick(View().Control(control::kNext), Qt::LeftButton);
  }
  QtWizardView& View() { return QtView(*window_); }
  std::string PageIdentifier(int index) {
    auto* pages = qobject_cast<QStackedWidget*>(View().Control(control::kPages));
    return pages->widget(index)->objectName().toStdString();
  }

  // The comma expression creates the application before the later members, which are initialised
  // in declaration order.
  bool application_ = (test::Application(), true);
  test::MessageBoxWatcher boxes_;
  test::TempDir tmp_;
  fs::path program_ = tmp_.Path() / "program";
  // The prefix is made first, inside the comma expression, then its path is handed to FileSystem.
  FileSystem files_{(test::MakePrefix(tmp_.Path() / "prefix"), tmp_.Path() / "prefix")};
  std::unique_ptr<TranslationPlatform> translation_;
  std::unique_ptr<SetupWindow> window_;
};

TEST_F(WindowTranslationTest, FrenchTranslatesCaptionsButNeverWhatTheRulesKeep) {
  // "Suivant >" also has an entry, so the expected "Suivant >" on Next shows a text is translated
  // once, not again. The entries for the page name, font, headers, language code and object name
  // must all be ignored.
  MakeCatalogue("fr", {{"Programma - Setup", "Programme - Installation"},
                       {"Volgende >", "Suivant >"},
                       {"Suivant >", "a translation of a translation"},
                       {"Kies uw taal", "Choisissez votre langue"},
                       {"GegevensLocatie", "Emplacement"},
                       {"SelectTaal", "ChoixLangue"},
                       {"Tahoma", "Arial"},
                       {"text/html, */*", "texte/html"},
                       {"Mozilla/3.0 (compatible; Indy Library)", "Mozilla"},
                       {"NL", "FR"},
                       {"btNEXT", "boutonSuivant"},
                       {"Nederlands", "Nederlands"}});
  Open();
  EXPECT_EQ(View().Text(control::kNext), "Volgende >");  // the start language is always nl
  ChooseFrench();
  EXPECT_EQ(View().windowTitle().toStdString(), "Programme - Installation");
  EXPECT_EQ(View().Text(control::kNext), "Suivant >");
  EXPECT_EQ(View().Text(control::kLanguagePrompt), "Choisissez votre langue");
  EXPECT_EQ(View().Text(control::kDataLocation), "Emplacement");
  EXPECT_EQ(View().Text(control::kDutch), "Nederlands");
  EXPECT_EQ(View().Text(control::kCancel), "&Annuleer");  // no entry: the design text
  // Kept by the ignore rules and the built-in ones.
  EXPECT_EQ(PageIdentifier(0), "SelectTaal");
  EXPECT_EQ(View().Control(control::kNext)->font().family(), "Tahoma");
  EXPECT_EQ(View().Control(control::kNext)->objectName(), "btNEXT");
  EXPECT_EQ(window_->Http().Request.Accept, "text/html, */*");
  EXPECT_EQ(window_->Http().Request.UserAgent, "Mozilla/3.0 (compatible; Indy Library)");
  EXPECT_EQ(window_->Zip().Language(), "NL");
  // The password never passes through a catalogue.
  EXPECT_EQ(window_->Zip().Password(), CompiledConfiguration().archivePassword);
  EXPECT_TRUE(boxes_.seen.empty());
}

// A catalogue declaring ISO-8859-1 must leave Next in Dutch and raise exactly one warning whose
// text names default.mo.
TEST_F(WindowTranslationTest, ACatalogueThatIsNotUtf8IsRefusedWithAWarning) {
  MakeCatalogue("fr", {{"Volgende >", "Suivant >"}}, "ISO-8859-1");
  Open();
  ChooseFrench();
  EXPECT_EQ(View().Text(control::kNext), "Volgende >");
  ASSERT_EQ(boxes_.seen.size(), 1u);
  EXPECT_EQ(boxes_.seen[0].icon, QMessageBox::Warning);
  EXPECT_NE(boxes_.seen[0].text.indexOf("default.mo"), -1) << boxes_.seen[0].text.toStdString();
}

// No locale folder exists here, so every label, button and radio button keeps its design text
// after French is chosen.
TEST_F(WindowTranslationTest, WithoutCataloguesEveryTextStaysAsDesigned) {
  Open();
  ChooseFrench();
  for (const auto& c : MainFormDesign().components) {
    if (c.kind == ControlKind::Label || c.kind == ControlKind::Button ||
        c.kind == ControlKind::RadioButton) {
      EXPECT_EQ(View().Text(c.id), std::string(c.text)) << c.name;
    }
  }
  EXPECT_TRUE(boxes_.seen.empty());
}

}  // namespace
}  // namespace setup
