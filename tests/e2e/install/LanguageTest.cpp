#include "InstallHarness.h"

namespace fs = std::filesystem;

namespace setup::test {
namespace {

class Language : public InstallHarness {};

TEST_F(Language, FrenchRoadTranslatesTheWindowAndRecordsFRB) {
  Open();
  Click(control::kFrench);
  Next();
  EXPECT_NE(View().Text(control::kWelcome), "Welkom bij het installatie programma ");
  EXPECT_NE(View().Text(control::kNext), "Volgende >");
  EXPECT_NE(View().windowTitle().toStdString(), "Programma - Setup");
  // Never translated: page identifiers, fonts, the HTTP client's request settings and
  // the zip component's language.
  EXPECT_EQ(View().Control(control::kWelcome)->font().family(), "Tahoma");
  EXPECT_EQ(window().Http().Request.Accept, "text/html, */*");
  EXPECT_EQ(window().Zip().Language(), "NL");

  Next();
  Next();
  InstallProgram();
  Next();
  EXPECT_EQ(Page(), 7);
  EXPECT_EQ(ReadFile(SettingsFile()),
            "[SETUP]\r\nTAAL=FRB\r\nDATA_DIRECTORY=C:\\KORVANEMAIN\\DATA\r\n");

  // The Cancel question in French, with the toolkit's own buttons translated too.
  boxes_.answers.push_back(QMessageBox::No);
  Click(control::kCancel);
  ASSERT_EQ(boxes_.seen.size(), 1u);
  EXPECT_NE(boxes_.seen[0].title, "WAARSCHUWING");
  EXPECT_TRUE(boxes_.seen[0].buttons.contains("&Oui"))
      << boxes_.seen[0].buttons.join(",").toStdString();
  EXPECT_TRUE(boxes_.seen[0].buttons.contains("&Non"));
}

TEST_F(Language, FrenchErrorMessagesComeFromTheCatalogue) {
  fs::remove(Catalogue() / "main.zip");
  WriteFile(Catalogue() / "main.zip", "");
  Open();
  WalkToProxyPage('C', true);
  Next();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_FALSE(Boxes()[0].starts_with("Setup|Unzip Error:")) << Boxes()[0];
  // The engine's message and its reason, with no word of the archive library's; French
  // puts a no-break space before the colon.
  EXPECT_TRUE(
      Boxes()[0].ends_with(": Impossible d'ouvrir l'archive C:\\KORVANEMAIN\\main.zip"
                           "\xc2\xa0: ce n'est pas une archive ZIP"))
      << Boxes()[0];
  EXPECT_EQ(Page(), 8);
}

TEST_F(Language, DutchChangesNothing) {
  Open();
  Next();
  EXPECT_EQ(View().Text(control::kWelcome), "Welkom bij het installatie programma ");
  EXPECT_EQ(View().Text(control::kCancel), "&Annuleer");
}

}  // namespace
}  // namespace setup::test
