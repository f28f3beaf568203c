// The error boxes that end an installation, read in Dutch and in French: every text in
// them is in the window's language, the engine's words and the platform's included, and
// what the system or the archive contributes (a name, a code) stays as it was. The box
// shows a line break where the message has a carriage return and a line feed.
#include "InstallHarness.h"
#include "ScriptedServer.h"

namespace setup::test {
namespace {

class ErrorLanguage;

struct Failure {
  const char* name;
  std::function<void(ErrorLanguage&)> arrange;
  const char* dutch;
  const char* french;
};

class ErrorLanguage : public InstallHarness,
                      public ::testing::WithParamInterface<std::tuple<Failure, bool>> {
 public:
  using InstallHarness::OfferArchive;
  BuildConfiguration& Configuration() { return config_; }
  std::unique_ptr<ScriptedServer> scripted;
};

const Failure kFailures[] = {
    {"MalformedAnswer",
     [](ErrorLanguage& self) {
       self.scripted = std::make_unique<ScriptedServer>(std::vector<ScriptedReply>{
           {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
            ScriptedReply::After::Close}});
       self.Configuration().server.downloadBaseUrl = self.scripted->BaseUrl();
     },
     "Misvormd antwoord van de server: ongeldige blokgrootte",
     "Réponse du serveur mal formée\u00a0: taille de bloc incorrecte"},
    {"WrongDigest",
     [](ErrorLanguage& self) { self.Configuration().server.engineDigest = std::string(64, '0'); },
     "De gedownloade uitpakmodule is niet de verwachte.",
     "Le moteur d'extraction téléchargé n'est pas celui qui était attendu."},
    {"EngineEntryInTheArchive",
     [](ErrorLanguage& self) {
       self.OfferArchive("main.zip",
                         {{"KORVANEMAIN.EXE", "program"}, {"DelZip179.dll", "not an engine"}});
     },
     "Uitpakfout 3: DelZip179.dll geweigerd: het zou de uitpakmodule vervangen",
     "Erreur de décompression 3: DelZip179.dll refusé\u00a0: il remplacerait le moteur "
     "d'extraction"},
    {"SocketError",
     [](ErrorLanguage& self) {
       self.Configuration().server.downloadBaseUrl =
           "http://127.0.0.1:" + std::to_string(RefusingPort()) + "/catalogus/korvane/";
     },
     "Socketfout nr. 10061\nVerbinding geweigerd.",
     "Erreur de socket n° 10061\nConnexion refusée."},
};

TEST_P(ErrorLanguage, TheBoxSpeaksTheWindowsLanguage) {
  const auto& [failure, french] = GetParam();
  failure.arrange(*this);
  Open();
  WalkToProxyPage('C', french);
  Next();
  EXPECT_EQ(Page(), 8);
  ASSERT_EQ(boxes_.seen.size(), 1u);
  EXPECT_EQ(boxes_.seen[0].text.toStdString(), french ? failure.french : failure.dutch);
}

INSTANTIATE_TEST_SUITE_P(Boxes, ErrorLanguage,
                         ::testing::Combine(::testing::ValuesIn(kFailures), ::testing::Bool()),
                         [](const auto& instance) {
                           return std::string(std::get<0>(instance.param).name) +
                                  (std::get<1>(instance.param) ? "French" : "Dutch");
                         });

}  // namespace
}  // namespace setup::test
