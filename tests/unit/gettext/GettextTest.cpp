/*
 * Tests for Gettext, which reads .mo catalogues from a base folder and answers lookups for the
 * language chosen last. Each test builds catalogues in a temporary folder, constructs Gettext on
 * that folder, calls UseLanguage and then checks gettext, Find or the global _ function. The cases
 * cover which folder or built-in catalogue is chosen, the layouts msgfmt can write, when
 * catalogues are searched for again, and how catalogues that are not UTF-8, truncated, oversized
 * or hold empty translations are handled. They also check the shipped French catalogue and the
 * catalogue check script.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string_view>

#include "platform/base/Translate.h"
#include "platform/gettext/Gettext.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "unit/gettext/CatalogFixture.h"

namespace setup {
namespace {

// Each folder's catalogue says where it lies, so a lookup shows which one was used.
void PutCatalog(const test::TempDir& base, const std::string& folder,
                const std::vector<std::string>& options = {},
                const std::string& charset = "UTF-8") {
  // ASSERT_TRUE in a void helper only leaves the helper, so the calling test goes on and fails at
  // its own lookup. The folder name is part of the translation: the folder "fr_BE" gives "Suivant
  // > (fr_BE)".
  ASSERT_TRUE(test::CompileCatalog(test::CatalogPath(base.Path(), folder),
                                   {{"Volgende >", "Suivant > (" + folder + ")"}}, options,
                                   charset));
}

// folders are the catalogues to create, code is passed to UseLanguage, and expected is what
// gettext("Volgende >") must return.
struct Place {
  std::vector<std::string> folders;
  std::string code;
  std::string expected;
};

// Readable, stable case names in test listings.
void PrintTo(const Place& place, std::ostream* out) {
  *out << place.code << " in " << place.folders.size() << " folders";
}

class CatalogPlaceTest : public ::testing::TestWithParam<Place> {};

TEST_P(CatalogPlaceTest, FullCodeThenItsFirstTwoCharacters) {
  test::TempDir base;
  for (const auto& folder : GetParam().folders) PutCatalog(base, folder);
  Gettext gettext(base.Path());
  gettext.UseLanguage(GetParam().code);
  EXPECT_EQ(gettext.gettext("Volgende >"), GetParam().expected);
}

// Traces: "fr_BE" with only "fr" present falls back to its first two characters. With both present
// the full code wins. "fr" never reaches "fr_BE" or "frb", because neither is matched by prefix. A
// foreign folder, or none at all, returns the key unchanged.
INSTANTIATE_TEST_SUITE_P(Folders, CatalogPlaceTest,
                         ::testing::Values(Place{{"fr"}, "fr", "Suivant > (fr)"},
                                           Place{{"fr"}, "fr_BE", "Suivant > (fr)"},
                                           Place{{"fr", "fr_BE"}, "fr_BE", "Suivant > (fr_BE)"},
                                           Place{{"fr_BE"}, "fr", "Volgende >"},
                                           Place{{"frb"}, "fr", "Volgende >"},
                                           Place{{"nl"}, "fr", "Volgende >"},
                                           Place{{}, "fr", "Volgende >"}));

// The program may carry catalogues of its own (Setup.exe does): they serve only where the
// folder holds no file for the language, so that a corrected catalogue beside the program
// wins, and a file that cannot be used still ends the search.
struct BuiltInCase {
  // Used as the test name by the generator lambda at the end of the instantiation.
  std::string name;
  std::vector<std::string> folders;  // catalogues beside the program
  std::vector<std::string> builtIn;  // catalogues inside it
  std::string code;
  std::string expected;
  // When set, the catalogue of the first folder is cut to half its size, so the file exists but
  // cannot be read.
  bool brokenFile = false;
};

class BuiltInCatalogueTest : public ::testing::TestWithParam<BuiltInCase> {};

TEST_P(BuiltInCatalogueTest, ServesWhereTheFolderHasNone) {
  const BuiltInCase& c = GetParam();
  test::TempDir base;
  for (const auto& folder : c.folders) PutCatalog(base, folder);
  // A half-length file is the same damage that UnusableCatalogueReturnsTheKeysWithoutWarning
  // applies. Here it must still stop the search before the built-in catalogue is tried.
  if (c.brokenFile) {
    const auto file = test::CatalogPath(base.Path(), c.folders.front());
    const std::string bytes = test::ReadFile(file);
    test::WriteFile(file, bytes.substr(0, bytes.size() / 2));
  }
  // std::less<> allows find with the string_view the callback receives. Because the map is
  // declared before gettext, it is destroyed after gettext.
  std::map<std::string, std::string, std::less<>> inside;
  for (const auto& code : c.builtIn)
    inside[code] = test::MoBytes({{"Volgende >", "Suivant > (inside " + code + ")"}});
  std::vector<std::string> asked;
  Gettext gettext(base.Path());
  gettext.SetBuiltInCatalogues([&](std::string_view code) -> std::optional<std::string_view> {
    // Every code the lookup asks about is recorded, so the bound on calls checked below can be
    // tested.
    asked.emplace_back(code);
    const auto found = inside.find(code);
    if (found == inside.end()) return std::nullopt;
    return found->second;
  });
  gettext.UseLanguage(c.code);
  EXPECT_EQ(gettext.gettext("Volgende >"), c.expected);
  // A key that no catalogue holds comes back unchanged.
  EXPECT_EQ(gettext.gettext("Voltooien"), "Voltooien");
  // Looked for once per choice of language, not at every lookup.
  EXPECT_LE(asked.size(), 2u);
}

// ShortFileBesideWins shows that the folder is searched at both code lengths before any built-in
// catalogue, since "fr" beside the program beats "fr_BE" inside it. InsideFullCodeFirst shows that
// the built-in catalogues are also tried full code first. The two asks allowed are the full code
// and its first two characters.
INSTANTIATE_TEST_SUITE_P(
    Places, BuiltInCatalogueTest,
    ::testing::Values(
        BuiltInCase{"InsideAlone", {}, {"fr"}, "fr", "Suivant > (inside fr)"},
        BuiltInCase{"FileBesideWins", {"fr"}, {"fr"}, "fr", "Suivant > (fr)"},
        BuiltInCase{"ShortFileBesideWins", {"fr"}, {"fr_BE"}, "fr_BE", "Suivant > (fr)"},
        BuiltInCase{"InsideShortCode", {}, {"fr"}, "fr_BE", "Suivant > (inside fr)"},
        BuiltInCase{
            "InsideFullCodeFirst", {}, {"fr", "fr_BE"}, "fr_BE", "Suivant > (inside fr_BE)"},
        BuiltInCase{"OtherLanguageBesideOnly", {"nl"}, {"fr"}, "fr", "Suivant > (inside fr)"},
        BuiltInCase{"NoneAnywhere", {}, {"nl"}, "fr", "Volgende >"},
        BuiltInCase{"BrokenFileBesideIsNotReplaced", {"fr"}, {"fr"}, "fr", "Volgende >", true}),
    [](const ::testing::TestParamInfo<BuiltInCase>& tested) { return tested.param.name; });

// Each of the four msgfmt layouts gets its own folder: little- or big-endian, with or without a
// hash table.
TEST(GettextTest, BothByteOrdersAndNoHashTableTranslate) {
  for (const auto& options : std::vector<std::vector<std::string>>{
           {}, {"--no-hash"}, {"--endianness=big"}, {"--endianness=big", "--no-hash"}}) {
    test::TempDir base;
    PutCatalog(base, "fr", options);
    Gettext gettext(base.Path());
    gettext.UseLanguage("fr");
    EXPECT_EQ(gettext.gettext("Volgende >"), "Suivant > (fr)");
    EXPECT_EQ(gettext.gettext("Voltooien"), "Voltooien");
  }
}

// The first UseLanguage finds no file. The catalogue written afterwards stays unseen until
// UseLanguage is called again, even with the same code.
TEST(GettextTest, MissingCatalogueIsNotLookedForAgainUntilTheNextLanguage) {
  test::TempDir base;
  Gettext gettext(base.Path());
  gettext.UseLanguage("fr");
  EXPECT_EQ(gettext.gettext("Volgende >"), "Volgende >");
  PutCatalog(base, "fr");
  EXPECT_EQ(gettext.gettext("Volgende >"), "Volgende >");
  gettext.UseLanguage("fr");
  EXPECT_EQ(gettext.gettext("Volgende >"), "Suivant > (fr)");
}

// After the ISO-8859-1 catalogue, even "nl", which translated before, returns the key. The warning
// comes once, not at each lookup, and names the file's path and UTF-8.
TEST(GettextTest, NonUtf8CatalogueWarnsOnceAndTranslationStaysOff) {
  test::TempDir base;
  PutCatalog(base, "fr", {}, "ISO-8859-1");
  PutCatalog(base, "nl");
  std::vector<std::string> warnings;
  Gettext gettext(base.Path(), [&](const std::string& text) { warnings.push_back(text); });
  gettext.UseLanguage("nl");
  EXPECT_EQ(gettext.gettext("Volgende >"), "Suivant > (nl)");
  gettext.UseLanguage("fr");
  EXPECT_EQ(gettext.gettext("Volgende >"), "Volgende >");
  EXPECT_EQ(gettext.gettext("Volgende >"), "Volgende >");
  gettext.UseLanguage("nl");
  EXPECT_EQ(gettext.gettext("Volgende >"), "Volgende >");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find(test::CatalogPath(base.Path(), "fr").string()), std::string::npos);
  EXPECT_NE(warnings[0].find("UTF-8"), std::string::npos);
}

// Unlike a wrong charset, a file that cannot be parsed gives the keys and no warning.
TEST(GettextTest, UnusableCatalogueReturnsTheKeysWithoutWarning) {
  test::TempDir base;
  PutCatalog(base, "fr");
  const auto file = test::CatalogPath(base.Path(), "fr");
  const std::string bytes = test::ReadFile(file);
  test::WriteFile(file, bytes.substr(0, bytes.size() / 2));
  int warnings = 0;
  Gettext gettext(base.Path(), [&](const std::string&) { ++warnings; });
  gettext.UseLanguage("fr");
  EXPECT_EQ(gettext.gettext("Volgende >"), "Volgende >");
  EXPECT_EQ(warnings, 0);
}

// resize_file makes the file 2^40 bytes long, one tebibyte. Find also reports no entry, and no
// warning is given.
TEST(GettextTest, AnOversizedCatalogueIsRefusedAndTheKeysShow) {
  test::TempDir base;
  PutCatalog(base, "fr");
  std::filesystem::resize_file(test::CatalogPath(base.Path(), "fr"), std::uintmax_t{1} << 40);
  int warnings = 0;
  Gettext gettext(base.Path(), [&](const std::string&) { ++warnings; });
  gettext.UseLanguage("fr");
  EXPECT_EQ(gettext.gettext("Volgende >"), "Volgende >");
  EXPECT_FALSE(gettext.Find("Volgende >"));
  EXPECT_EQ(warnings, 0);
}

// The catalogue is written directly with MoBytes, so it can hold an empty translation that msgfmt
// would not write.
TEST(GettextTest, EmptyTranslationAndEmptyKeyGiveTheKey) {
  test::TempDir base;
  const auto file = test::CatalogPath(base.Path(), "fr");
  std::filesystem::create_directories(file.parent_path());
  test::WriteFile(file, test::MoBytes({{"Adres", ""}, {"Poort", "Port"}}));
  Gettext gettext(base.Path());
  gettext.UseLanguage("fr");
  EXPECT_EQ(gettext.gettext("Adres"), "Adres");
  EXPECT_EQ(gettext.gettext("Poort"), "Port");
  EXPECT_EQ(gettext.gettext(""), "");
  EXPECT_FALSE(gettext.Find("Adres"));
}

// Install routes the global _ through this object. Before UseLanguage it returns the key. Once the
// object is destroyed at the end of the block, _ returns the key again.
TEST(GettextTest, InstalledLookupServesTheTranslationFunctionWhileItLives) {
  test::TempDir base;
  PutCatalog(base, "fr");
  {
    Gettext gettext(base.Path());
    gettext.Install();
    EXPECT_EQ(_("Volgende >"), "Volgende >");
    gettext.UseLanguage("fr");
    EXPECT_EQ(_("Volgende >"), "Suivant > (fr)");
  }
  EXPECT_EQ(_("Volgende >"), "Volgende >");
}

// The catalogue is compiled from the repository's po/fr.po with msgfmt --check, and a nonzero exit
// fails the test.
TEST(GettextTest, ShippedFrenchCatalogueTranslatesKeysExactly) {
  test::TempDir base;
  const auto file = test::CatalogPath(base.Path(), "fr");
  std::filesystem::create_directories(file.parent_path());
  ASSERT_EQ(test::RunCommand({"msgfmt", "--check", "-o", file.string(),
                              std::string(SETUP_SOURCE_DIR) + "/po/fr.po"}),
            0);
  Gettext gettext(base.Path());
  gettext.UseLanguage("fr");
  // Keys must match exactly. The key with a trailing space translates, but the same text without
  // it comes back as given. "Bent u zeker ?" gains a no-break space (U+00A0) before the question
  // mark.
  const std::pair<std::string, std::string> cases[] = {
      {"Welkom bij het installatie programma ", "Bienvenue dans le programme d'installation "},
      {"Het installatie programma vereist hiervoor toegang tot het internet .  Schakel eventueel "
       "uw firewall programma uit.",
       "Le programme d'installation a besoin pour cela d'un accès à Internet. Désactivez au "
       "besoin votre pare-feu."},
      {"De gegevens zijn aanwezig of  staan op een andere PC/Server",
       "Les données sont déjà présentes ou se trouvent sur un autre PC/serveur"},
      {"Français", "Français"},
      {"Bent u zeker ?", "Êtes-vous sûr\u00a0?"},
      {"Cannot create file %s", "Impossible de créer le fichier %s"},
      {"&Yes", "&Oui"},
      {"Welkom bij het installatie programma", "Welkom bij het installatie programma"},
  };
  for (const auto& [key, translation] : cases) EXPECT_EQ(gettext.gettext(key), translation);
}

// The catalogue check compares each entry's flags with the template's, keys written
// over several lines included: a format text without c-format would escape
// msgfmt --check. Every key of the template needs a translation that is not fuzzy.
TEST(CatalogueCheckTest, AnEntryLackingATemplateFlagFails) {
  test::TempDir tmp;
  // The header entry declares UTF-8 and the language for both the template and each catalogue
  // checked.
  const std::string header =
      "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
      "\"Language: fr\\n\"\n\n";
  // The template's second key is split over three msgid lines. Joined, it is the same text as the
  // single-line msgid in engine, so the check has to join the lines before comparing flags.
  test::WriteFile(tmp / "default.pot",
                  header +
                      "#: platform/files/FileStream.cpp:18\n"
                      "#, c-format\nmsgid \"Cannot create file %s\"\nmsgstr \"\"\n\n"
                      "#: platform/zip/EngineLibrary.cpp:166\n"
                      "#, c-format\nmsgid \"\"\n\"The extraction engine %s has version %d; \"\n"
                      "\"versions %d to %d are accepted\"\nmsgstr \"\"\n\n"
                      "#: wizard/FormDesign.cpp:5\nmsgid \"Adres\"\nmsgstr \"\"\n");
  const std::string engine =
      "msgid \"The extraction engine %s has version %d; versions %d to %d are accepted\"\n"
      "msgstr \"Le moteur %s est en version %d\u00a0; les versions %d à %d conviennent\"\n\n";
  const std::string adres = "msgid \"Adres\"\nmsgstr \"Adresse\"\n\n";
  // Writes the header plus the given entries to t.po and returns the exit status of
  // check-catalogue.py run against default.pot.
  const auto check = [&](const std::string& po) {
    test::WriteFile(tmp / "t.po", header + po);
    return test::RunCommand({std::string(SETUP_SOURCE_DIR) + "/po/check-catalogue.py",
                             (tmp / "t.po").string(), (tmp / "default.pot").string()});
  };
  const std::string create =
      "msgid \"Cannot create file %s\"\nmsgstr \"Impossible de créer le fichier %s\"\n\n";
  // All three keys translated, with both c-format flags present: passes.
  EXPECT_EQ(check("#, c-format\n" + create + "#, c-format\n" + engine + adres), 0);
  // engine lacks c-format, which the template sets on its multi-line key: fails.
  EXPECT_NE(check("#, c-format\n" + create + engine + adres), 0);
  EXPECT_NE(check(create + "#, c-format\n" + engine + adres), 0);
  // A key the catalogue does not hold, or holds only as fuzzy, fails; flags the template
  // does not give pass.
  EXPECT_NE(check("#, c-format\n" + create + adres), 0);
  // adres marked fuzzy counts as untranslated: fails.
  EXPECT_NE(check("#, c-format\n" + create + "#, c-format\n" + engine + "#, fuzzy\n" + adres), 0);
  // An extra no-wrap flag beside c-format is not in the template but still passes.
  EXPECT_EQ(check("#, c-format\n" + create + "#, c-format, no-wrap\n" + engine + adres), 0);
}

}  // namespace
}  // namespace setup
