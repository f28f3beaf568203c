/*
 * Tests ComponentTranslator on a FakeWindow of FakeComponent objects, with French and German
 * catalogues compiled into a fresh temporary folder before each test. The fixture's Gettext picks
 * the language, and the tests compare the resulting texts and each object's writes count. Global
 * ignore rules are set first, and the catalogue has an entry for every ignored value, so a rule
 * that failed would show. A parameterised suite checks IgnoreRules on its own.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/gettext/ComponentTranslator.h"
#include "support/TempDir.h"
#include "unit/gettext/CatalogFixture.h"
#include "unit/gettext/FakeComponent.h"

namespace setup {
namespace {

using test::FakeComponent;
using Chain = std::vector<std::string>;

// Class chains list the most derived class first, and Derived puts the given classes in front of
// base.
const Chain kControl = {"TControl", "TComponent", "TPersistent"};
Chain Derived(std::initializer_list<std::string> classes, const Chain& base = kControl) {
  Chain chain(classes);
  chain.insert(chain.end(), base.begin(), base.end());
  return chain;
}

// A window in miniature: captions to translate, and settings under every ignore rule
// that the catalogue would translate if the rules did not hold.
struct FakeWindow {
  // form owns every other component through owned; the fonts, columns and request hang below as
  // sub-objects, and column is a collection item.
  FakeComponent form{Derived({"TfrmMain", "TForm", "TCustomForm", "TWinControl"})};
  FakeComponent formFont{{"TFont", "TGraphicsObject", "TPersistent"}};
  FakeComponent label{Derived({"TLabel", "TCustomLabel", "TGraphicControl"})};
  FakeComponent labelFont{{"TFont", "TGraphicsObject", "TPersistent"}};
  FakeComponent next{Derived({"TButton", "TButtonControl", "TWinControl"})};
  FakeComponent dutch{Derived({"TRadioButton", "TButtonControl", "TWinControl"})};
  FakeComponent fixedLabel{Derived({"TLabel", "TCustomLabel", "TGraphicControl"})};
  FakeComponent notebook{Derived({"TNotebook", "TCustomControl", "TWinControl"})};
  FakeComponent memo{Derived({"TMemo", "TCustomMemo", "TCustomEdit", "TWinControl"})};
  FakeComponent columns{{"TCollection", "TPersistent"}};
  FakeComponent column{{"TCollectionItem", "TPersistent"}};
  FakeComponent location{Derived({"TJvDirectoryEdit", "TJvCustomComboEdit", "TCustomEdit"})};
  FakeComponent http{{"TIdHTTP", "TIdCustomHTTP", "TIdTCPClient", "TComponent", "TPersistent"}};
  FakeComponent request{{"TIdHTTPRequest", "TIdRequestHeaderInfo", "TPersistent"}};
  FakeComponent zip{{"TZipMaster", "TComponent", "TPersistent"}};
  FakeComponent action{{"TAction", "TCustomAction", "TBasicAction", "TComponent", "TPersistent"}};

  FakeWindow() {
    // Name, HelpKeyword and the font names all have catalogue entries, so only the rules keep them
    // as designed.
    form.texts = {{"Name", "frmMain"}, {"Caption", "Programma - Setup"}, {"HelpKeyword", "Adres"}};
    form.subObjects = {{"Font", &formFont}};
    formFont.texts = {{"Name", "Tahoma"}};
    label.texts = {
        {"Name", "Label1"}, {"Caption", "Kies uw taal"}, {"Hint", ""}, {"ImeName", "NL"}};
    label.subObjects = {{"Font", &labelFont}};
    labelFont.texts = {{"Name", "Tahoma"}};
    next.texts = {{"Name", "btNEXT"}, {"Caption", "Volgende >"}};
    dutch.texts = {{"Name", "rbNEDERLANDS"}, {"Caption", "Nederlands"}};
    fixedLabel.texts = {{"Name", "Label2"}, {"Caption", "Poort"}};
    fixedLabel.readOnly = {"Caption"};
    notebook.texts = {{"Name", "Notebook1"}};
    notebook.lines = {{"Pages", {"SelectTaal", "Start"}}};
    memo.texts = {{"Name", "Memo1"}};
    // The empty middle line stays empty and keeps its place in the joined caption.
    memo.lines = {{"Lines", {"Adres", "", "Poort"}}};
    memo.subObjects = {{"Columns", &columns}};
    columns.texts = {{"PropName", "Adres"}};
    columns.items = {&column};
    column.texts = {{"DisplayName", "Poort"}};
    // Name and Text hold the same string: Text is translated, Name is not.
    location.texts = {{"Name", "GegevensLocatie"}, {"Text", "GegevensLocatie"}};
    http.texts = {{"Name", "IdHTTP"}};
    http.subObjects = {{"Request", &request}};
    request.texts = {{"Accept", "text/html, */*"}};
    zip.texts = {{"Name", "ZipMaster"}, {"Language", "NL"}};
    action.texts = {{"Name", "Action1"}, {"Category", "Start"}, {"Caption", "Kies uw taal"}};
    form.owned = {&label, &next,     &dutch, &fixedLabel, &notebook,
                  &memo,  &location, &http,  &zip,        &action};
  }
};

// The catalogue's French, and a second language to switch to.
const std::vector<test::PoEntry> kFrench = {
    {"Programma - Setup", "Programme - Installation"},
    {"Kies uw taal", "Choisissez votre langue"},
    {"Volgende >", "Suivant >"},
    {"Nederlands", "Nederlands"},
    {"Adres", "Adresse"},
    {"Poort", "Port"},
    {"GegevensLocatie", "EmplacementDonnées"},
    {"SelectTaal", "choix"},
    {"Start", "début"},
    {"Tahoma", "Arial"},
    {"text/html, */*", "texte/html"},
    {"NL", "FR"},
    {"frmMain", "fenêtre"},
    {"Suivant >", "traduction d'une traduction"},
    {"Choisissez votre langue", "traduction d'une traduction"},
};
// German lacks most of the design texts, which therefore stay Dutch; its entry for "Suivant >"
// would only be hit if retranslation started from the French text.
const std::vector<test::PoEntry> kGerman = {
    {"Volgende >", "Weiter >"},
    {"Suivant >", "Übersetzung einer Übersetzung"},
    {"Kies uw taal", "Wählen Sie Ihre Sprache"},
};

// The translatable texts of the window, lists joined by "|", in a fixed order.
std::vector<std::string> Captions(FakeWindow& w) {
  // Takes the window by non-const reference because its lookups use operator[].
  const auto& lines = w.memo.lines["Lines"];
  return {w.form.texts["Caption"],       w.label.texts["Caption"],
          w.next.texts["Caption"],       lines.at(0) + "|" + lines.at(1) + "|" + lines.at(2),
          w.column.texts["DisplayName"], w.location.texts["Text"],
          w.action.texts["Caption"]};
}
// What the window holds when no catalogue applies, as after switching to nl, for which none is
// compiled.
const std::vector<std::string> kDesignCaptions = {
    "Programma - Setup", "Kies uw taal", "Volgende >", "Adres||Poort", "Poort",
    "GegevensLocatie",   "Kies uw taal"};
// The last two French entries translate French results, so these captions would show "traduction
// d'une traduction" if a text were translated twice.
const std::vector<std::string> kFrenchCaptions = {
    "Programme - Installation", "Choisissez votre langue", "Suivant >", "Adresse||Port", "Port",
    "EmplacementDonnées",       "Choisissez votre langue"};
const std::vector<std::string> kGermanCaptions = {
    "Programma - Setup", "Wählen Sie Ihre Sprache", "Weiter >", "Adres||Poort", "Poort",
    "GegevensLocatie",   "Wählen Sie Ihre Sprache"};

class ComponentTranslatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The French catalogue goes under code fr and the German one under ge, below this test's own
    // base_.
    ASSERT_TRUE(test::CompileCatalog(test::CatalogPath(base_.Path(), "fr"), kFrench));
    ASSERT_TRUE(test::CompileCatalog(test::CatalogPath(base_.Path(), "ge"), kGerman));
    // The rules the program sets before its window exists.
    translator_.TP_GlobalIgnoreClassProperty("TAction", "Category");
    translator_.TP_GlobalIgnoreClassProperty("TControl", "HelpKeyword");
    translator_.TP_GlobalIgnoreClassProperty("TNotebook", "Pages");
    translator_.TP_GlobalIgnoreClassProperty("TControl", "ImeName");
    // TFont is ignored as a whole class, so neither font is written.
    translator_.TP_GlobalIgnoreClass("TFont");
    translator_.TP_GlobalIgnoreClassProperty("TIdHTTP", "Request");
    translator_.TP_GlobalIgnoreClassProperty("TZipMaster", "Language");
  }

  // Members are built in declaration order: gettext_ needs base_'s path, and translator_ needs
  // gettext_.
  test::TempDir base_;
  Gettext gettext_{base_.Path()};
  ComponentTranslator translator_{gettext_};
  FakeWindow w_;
};

TEST_F(ComponentTranslatorTest, FrenchReachesEveryCaptionWhetherTranslatedOrRetranslated) {
  // Each pass uses a new window and translator, so nothing remembered in the first pass carries
  // over; both passes share gettext_.
  for (const bool retranslate : {false, true}) {
    FakeWindow w;
    ComponentTranslator translator(gettext_);
    if (retranslate) {
      // Translating first under nl, which has no catalogue, leaves the design texts for the
      // retranslation to start from.
      gettext_.UseLanguage("nl");
      translator.TranslateComponent(w.form);
      gettext_.UseLanguage("fr");
      translator.RetranslateComponent(w.form);
    } else {
      gettext_.UseLanguage("fr");
      translator.TranslateComponent(w.form);
    }
    EXPECT_EQ(Captions(w), kFrenchCaptions);
  }
}

TEST_F(ComponentTranslatorTest, IgnoredSettingsStayAsDesigned) {
  gettext_.UseLanguage("fr");
  translator_.TranslateComponent(w_.form);
  // Each value has a French entry in the catalogue, so a rule that failed would change it.
  const struct {
    FakeComponent* object;
    std::string property;
    std::string design;
  } kept[] = {
      {&w_.form, "Name", "frmMain"},
      {&w_.form, "HelpKeyword", "Adres"},
      {&w_.formFont, "Name", "Tahoma"},
      {&w_.labelFont, "Name", "Tahoma"},
      {&w_.label, "ImeName", "NL"},
      {&w_.location, "Name", "GegevensLocatie"},
      {&w_.request, "Accept", "text/html, */*"},
      {&w_.zip, "Language", "NL"},
      {&w_.action, "Category", "Start"},
      {&w_.columns, "PropName", "Adres"},
  };
  for (const auto& k : kept) EXPECT_EQ(k.object->texts[k.property], k.design) << k.property;
  EXPECT_EQ(w_.notebook.lines["Pages"], (std::vector<std::string>{"SelectTaal", "Start"}));
  // These objects are either ignored as a class or hold only ignored texts, so they see no write
  // at all.
  for (const FakeComponent* untouched : {&w_.formFont, &w_.request, &w_.zip, &w_.notebook}) {
    EXPECT_EQ(untouched->writes, 0);
  }
}

TEST_F(ComponentTranslatorTest, UnchangedEmptyOrReadOnlySettingsAreNotWritten) {
  gettext_.UseLanguage("fr");
  translator_.TranslateComponent(w_.form);
  // "Nederlands" translates to itself, and an unchanged text is not written.
  EXPECT_EQ(w_.dutch.texts["Caption"], "Nederlands");
  EXPECT_EQ(w_.dutch.writes, 0);
  // Caption is read-only here, so its French "Port" is never written.
  EXPECT_EQ(w_.fixedLabel.texts["Caption"], "Poort");
  EXPECT_EQ(w_.fixedLabel.writes, 0);
  EXPECT_EQ(w_.label.texts["Hint"], "");
  // The label's one write is its Caption: the empty Hint is skipped and ImeName is ignored.
  EXPECT_EQ(w_.label.writes, 1);
}

TEST_F(ComponentTranslatorTest, RetranslationStartsFromTheDesignTexts) {
  gettext_.UseLanguage("fr");
  translator_.TranslateComponent(w_.form);
  gettext_.UseLanguage("ge");
  // Switching from French to German must start from the Dutch design texts, or "Suivant >" would
  // get its German entry.
  translator_.RetranslateComponent(w_.form);
  EXPECT_EQ(Captions(w_), kGermanCaptions);
  gettext_.UseLanguage("nl");
  // nl has no catalogue, so retranslating brings the design texts back.
  translator_.RetranslateComponent(w_.form);
  EXPECT_EQ(Captions(w_), kDesignCaptions);
  // Translating the same window once more still starts from the design texts.
  gettext_.UseLanguage("fr");
  translator_.TranslateComponent(w_.form);
  // A second translation of the same window must not translate "Suivant >" again.
  translator_.TranslateComponent(w_.form);
  EXPECT_EQ(w_.next.texts["Caption"], "Suivant >");
}

TEST_F(ComponentTranslatorTest, SameLanguageChangesNothing) {
  gettext_.UseLanguage("fr");
  translator_.TranslateComponent(w_.form);
  EXPECT_EQ(Captions(w_), kFrenchCaptions);
  // A text changed after translation shows whether the same-language retranslation writes
  // anything.
  w_.next.texts["Caption"] = "changed since";
  const int writes = w_.form.writes + w_.label.writes + w_.memo.writes + w_.location.writes;
  gettext_.UseLanguage("fr");
  // Retranslating into the language already in use leaves every text alone, the changed one
  // included, and adds no writes.
  translator_.RetranslateComponent(w_.form);
  EXPECT_EQ(w_.next.texts["Caption"], "changed since");
  EXPECT_EQ(w_.form.writes + w_.label.writes + w_.memo.writes + w_.location.writes, writes);
}

// A window closed and another opened in its place may get the same address; what was
// remembered of the first must not be written into objects that are no longer its own.
TEST_F(ComponentTranslatorTest, AForgottenRootLeavesItsFormerObjectsAlone) {
  // former belongs only to the first root and gets its French caption while that root is
  // translated.
  FakeComponent former(Derived({"TButton", "TButtonControl", "TWinControl"}));
  former.texts = {{"Caption", "Volgende >"}};
  std::optional<FakeComponent> root;
  root.emplace(Derived({"TfrmMain", "TForm", "TCustomForm", "TWinControl"}));
  root->owned = {&former};
  gettext_.UseLanguage("fr");
  translator_.TranslateComponent(*root);
  // After ForgetComponent, the German retranslation below must leave former alone.
  translator_.ForgetComponent(*root);

  // emplace destroys the first root and builds the new one in the same storage, so at the same
  // address.
  root.emplace(Derived({"TfrmMain", "TForm", "TCustomForm", "TWinControl"}));
  root->texts = {{"Caption", "Volgende >"}};
  translator_.TranslateComponent(*root);
  const int writes = former.writes;
  gettext_.UseLanguage("ge");
  translator_.RetranslateComponent(*root);
  EXPECT_EQ(root->texts["Caption"], "Weiter >");
  // former's unchanged writes count and French caption show that the retranslation did not reach
  // it.
  EXPECT_EQ(former.writes, writes);
  EXPECT_EQ(former.texts["Caption"], "Suivant >");
}

// A class chain, a property, whether the object is a component, and whether the two rules together
// should ignore it.
struct RuleCase {
  std::vector<std::string> chain;
  std::string property;
  bool isComponent;
  bool ignored;
};

// Googletest prints each parameter through this, as its most derived class and the property.
void PrintTo(const RuleCase& rule, std::ostream* out) {
  *out << rule.chain.front() << '.' << rule.property;
}

class IgnoreRulesTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(IgnoreRulesTest, RulesFollowTheClassChainAndIgnoreCase) {
  IgnoreRules rules;
  // The class is given in lower case and the property in upper case, to check that matching
  // ignores case.
  rules.IgnoreClassProperty("tcontrol", "HELPKEYWORD");
  rules.IgnoreClass("TFont");
  const RuleCase& c = GetParam();
  // A case counts as ignored when either the property rule or the whole-class rule matches.
  EXPECT_EQ(
      rules.IgnoresProperty(c.chain, c.property, c.isComponent) || rules.IgnoresObject(c.chain),
      c.ignored);
}

// HelpKeyword is ignored wherever TControl is in the chain but not on TAction; TFont covers its
// subclasses; Name is ignored only on components; PropName is ignored on a TCollection but not on
// its item.
INSTANTIATE_TEST_SUITE_P(
    Cases, IgnoreRulesTest,
    ::testing::Values(RuleCase{Derived({"TLabel"}), "HelpKeyword", true, true},
                      RuleCase{Derived({"TLabel"}), "helpkeyword", true, true},
                      RuleCase{{"TAction", "TComponent"}, "HelpKeyword", true, false},
                      RuleCase{Derived({"TLabel"}), "Caption", true, false},
                      RuleCase{{"TMyFont", "TFont", "TPersistent"}, "Color", false, true},
                      RuleCase{{"TSomething", "TPersistent"}, "name", true, true},
                      RuleCase{{"TStrings", "TPersistent"}, "Name", false, false},
                      RuleCase{{"TMyCollection", "TCollection"}, "propname", false, true},
                      RuleCase{{"TCollectionItem"}, "PropName", false, false}));

}  // namespace
}  // namespace setup
