// The engine's messages reach the user in the window's language, their reasons too, with
// names and numbers unchanged; no system's or archive library's own words reach them.
#include <gtest/gtest.h>
#include <zip.h>

#include <cerrno>
#include <map>
#include <string>

#include "engine/EngineMessages.h"
#include "engine/Reasons.h"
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
      {"Cannot write %s: %s", "Impossible d'écrire %s : %s"},
      {"the file is in use by another program", "le fichier est utilisé par un autre programme"},
      {"the archive is damaged or cut short", "l'archive est endommagée ou incomplète"},
      {"the system reports error %s", "le système signale l'erreur %s"},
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
      {"Cannot open archive main.zip: the archive is damaged or cut short",
       "Impossible d'ouvrir l'archive main.zip : l'archive est endommagée ou incomplète"},
      {"Cannot write KORVANEMAIN.EXE: the file is in use by another program",
       "Impossible d'écrire KORVANEMAIN.EXE : le fichier est utilisé par un autre programme"},
      // A reason with a number keeps it.
      {"Cannot write a.txt: the system reports error 1117",
       "Impossible d'écrire a.txt : le système signale l'erreur 1117"},
      // A text of no known reason stays as it came, ": " inside it included.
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
  const std::string text = "Cannot write a/b.txt: the disk is full";
  EXPECT_EQ(TranslateEngineText(text), text);
}

// Whatever the system or the archive library reports, the engine says it in one of its
// own reasons, each of which the catalogue translates: a catalogue that marks every text
// it translates shows both the form and the reason marked.
std::string Marked(std::string_view text) {
  std::string marked(1, '<');
  marked.append(text);
  marked.push_back('>');
  return marked;
}

TEST(EngineReasonsTest, EveryErrorGivesAReasonTheCatalogueTranslates) {
  SetTranslationFunction(Marked);
  auto shown = [](const std::string& reason) {
    return TranslateEngineText(
        engine::text::Compose(engine::text::kCannotWrite, {"a.txt", reason}));
  };
  for (int error = 1; error < 160; ++error) {
    const std::string reason = engine::text::SystemReason(error);
    EXPECT_EQ(shown(reason), Marked("Cannot write a.txt: " + Marked(reason))) << error;
  }
  for (int zipError = 0; zipError < 40; ++zipError) {
    for (int systemError : {0, EACCES, EBUSY, ENOSPC}) {
      const std::string reason = engine::ArchiveReason(zipError, systemError);
      EXPECT_EQ(shown(reason), Marked("Cannot write a.txt: " + Marked(reason))) << zipError;
    }
  }
  SetTranslationFunction({});
}

TEST(EngineReasonsTest, TheCommonCausesAreNamed) {
  const struct {
    std::string reason;
    const char* expected;
  } table[] = {
      {engine::text::SystemReason(EBUSY), "the file is in use by another program"},
      {engine::text::SystemReason(EACCES), "access is denied"},
      {engine::text::SystemReason(ENOSPC), "the disk is full"},
      {engine::ArchiveReason(ZIP_ER_NOZIP), "it is not a ZIP archive"},
      {engine::ArchiveReason(ZIP_ER_INCONS), "the archive is damaged or cut short"},
      {engine::ArchiveReason(ZIP_ER_EOF), "the archive is damaged or cut short"},
      {engine::ArchiveReason(ZIP_ER_CRC), "the archive is damaged or cut short"},
      // The system's number behind a read or an open is the reason.
      {engine::ArchiveReason(ZIP_ER_READ, EBUSY), "the file is in use by another program"},
      {engine::ArchiveReason(ZIP_ER_OPEN, EACCES), "access is denied"},
      // zlib's number behind its error is no system error.
      {engine::ArchiveReason(ZIP_ER_ZLIB, -3), "the archive is damaged or cut short"},
  };
  for (const auto& row : table) EXPECT_EQ(row.reason, row.expected);
}

}  // namespace
}  // namespace setup
