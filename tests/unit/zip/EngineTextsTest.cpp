// The engine's messages reach the user in the window's language with their arguments
// (names, the system's own texts) unchanged.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/base/Translate.h"
#include "platform/zip/EngineTexts.h"

namespace setup {
namespace {

class EngineTextsTest : public ::testing::Test {
 protected:
  EngineTextsTest() {
    SetTranslationFunction([this](std::string_view key) {
      auto it = french_.find(std::string(key));
      return it == french_.end() ? std::string(key) : it->second;
    });
  }
  ~EngineTextsTest() override { SetTranslationFunction({}); }

  std::map<std::string, std::string> french_{
      {"Refused %s: it would replace the extraction engine",
       "%s refusé : il remplacerait le moteur d'extraction"},
      {"Cannot open archive %s: %s", "Impossible d'ouvrir l'archive %s : %s"},
      {"Refused archive %s: %s", "Archive %s refusée : %s"},
      {"entries %s and %s share their data", "les éléments %s et %s partagent leurs données"},
      {"Damaged entry %s: %s", "Élément %s endommagé : %s"},
      {"size differs", "la taille diffère"},
      {"Internal error", "Erreur interne"},
      {"Windows cannot hold the names of %s entries, which were passed over: %s",
       "Windows n'accepte pas les noms de %s éléments, qui ont été ignorés : %s"},
  };
};

TEST_F(EngineTextsTest, FormsAreTranslatedAndArgumentsKept) {
  const struct {
    const char* engine;
    const char* shown;
  } table[] = {
      {"Refused delzip179.DLL: it would replace the extraction engine",
       "delzip179.DLL refusé : il remplacerait le moteur d'extraction"},
      // Names Windows refuses may hold the form's own words; the count ends at the first.
      {"Windows cannot hold the names of 2 entries, which were passed over: a:b, x entries, "
       "which were passed over: y?",
       "Windows n'accepte pas les noms de 2 éléments, qui ont été ignorés : a:b, x entries, "
       "which were passed over: y?"},
      // The archive library's text stays as it came, ": " inside it included.
      {"Cannot open archive main.zip: Read error: No such file or directory",
       "Impossible d'ouvrir l'archive main.zip : Read error: No such file or directory"},
      {"Refused archive data.zip: entries a/b and c share their data",
       "Archive data.zip refusée : les éléments a/b et c partagent leurs données"},
      {"Damaged entry x.txt: size differs", "Élément x.txt endommagé : la taille diffère"},
      // A system text that happens to read like an engine message is not a reason.
      {"Damaged entry x.txt: Internal error", "Élément x.txt endommagé : Internal error"},
      {"Internal error", "Erreur interne"},
      // Texts of no known form, and forms cut short, stay as they came.
      {"Something else entirely", "Something else entirely"},
      {"Refused ", "Refused "},
      {"Cannot open archive ", "Cannot open archive "},
      {"", ""},
  };
  for (const auto& row : table) EXPECT_EQ(TranslateEngineText(row.engine), row.shown) << row.engine;
}

TEST_F(EngineTextsTest, WithoutACatalogueTheEnginesWordsStay) {
  french_.clear();
  const std::string text = "Cannot write a/b.txt: No space left on device";
  EXPECT_EQ(TranslateEngineText(text), text);
}

}  // namespace
}  // namespace setup
