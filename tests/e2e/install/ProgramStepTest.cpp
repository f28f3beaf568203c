/*
 * Drives the setup wizard's program installation step end to end through the InstallHarness
 * fixture, and checks what it leaves on screen, on disk and on the wire. Each test opens the
 * window and walks to the proxy page. It then calls InstallProgram for a run expected to succeed,
 * or presses Next for one expected to fail or be interrupted. ExpectAbortWith judges the failures.
 * Some tests serve the catalogue from their own StaticServer, so its request log shows which files
 * were fetched and in what order.
 */
#include <QApplication>
#include <sstream>
#include <utility>

#include "InstallHarness.h"
#include "platform/base/FileSystem.h"
#include "support/Peers.h"

namespace fs = std::filesystem;

namespace setup::test {
namespace {

const std::string kUpgradedProgram =
    "KORVANE ordering program, version 1.1 (demo placeholder, from the upgrade).\r\n";

class ProgramStep : public InstallHarness {
 protected:
  // The folder the program lands in on the given drive; tests pass 'd' when the walk picked drive
  // D.
  fs::path InstallFolder(char drive = 'c') const { return Drive(drive) / "KORVANEMAIN"; }

  // The state every failed run must end in: page 8 with Finish in front, Cancel hidden, Next
  // enabled so Finish can be pressed, the default cursor back, and exactly one box, recorded as
  // Setup|message.
  void ExpectAbortWith(const std::string& message) {
    EXPECT_EQ(Page(), 8);
    EXPECT_EQ(View().Front(), FrontButton::Finish);
    EXPECT_FALSE(View().CancelVisible());
    EXPECT_TRUE(View().NextEnabled());
    EXPECT_EQ(View().CurrentCursor(), Cursor::Default);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Setup|" + message});
  }
};

TEST_F(ProgramStep, InstallsTheEngineAndBothArchives) {
  Open();
  WalkToProxyPage();
  InstallProgram();
  EXPECT_EQ(View().Front(), FrontButton::Next);
  EXPECT_TRUE(View().NextEnabled());
  EXPECT_TRUE(View().CancelVisible());
  EXPECT_EQ(View().CurrentCursor(), Cursor::Default);
  EXPECT_TRUE(Boxes().empty());
  // After the step, the data location field proposes the install folder, with its trailing
  // backslash.
  EXPECT_EQ(View().Text(control::kDataLocation), "C:\\KORVANEMAIN\\");
  const auto tree = Tree(InstallFolder());
  EXPECT_EQ(tree.at("KORVANEMAIN.EXE"), kUpgradedProgram);
  EXPECT_TRUE(tree.count("HELP/INDEX.HTM"));
  EXPECT_TRUE(tree.count("LEESMIJ.TXT"));
  EXPECT_EQ(tree.at("DelZip179.dll"), ReadFile(Catalogue() / "DelZip179.dll"));
  // Both downloaded archives are removed once extracted; only the engine stays, byte for byte as
  // served.
  EXPECT_FALSE(tree.count("main.zip"));
  EXPECT_FALSE(tree.count("upgrade.zip"));
  // The extraction's last report leaves the bar full against its 0..100 range.
  EXPECT_EQ(View().ProgressMax(), 100);
  EXPECT_EQ(View().ProgressPosition(), 101);
}

TEST_F(ProgramStep, DriveDAndAnExistingFolderKeepOtherFiles) {
  // An earlier install on D: holds a file of the user's and an older program; the run may replace
  // only the program.
  WriteFile(Drive('d') / "KORVANEMAIN" / "EIGEN.TXT", "mine");
  WriteFile(Drive('d') / "KORVANEMAIN" / "KORVANEMAIN.EXE", "old");
  Open();
  WalkToProxyPage('D');
  InstallProgram();
  EXPECT_EQ(View().Text(control::kDataLocation), "D:\\KORVANEMAIN\\");
  EXPECT_EQ(ReadFile(InstallFolder('d') / "EIGEN.TXT"), "mine");
  EXPECT_EQ(ReadFile(InstallFolder('d') / "KORVANEMAIN.EXE"), kUpgradedProgram);
  EXPECT_FALSE(fs::exists(InstallFolder('c')));
}

TEST_F(ProgramStep, EngineDownloadFailing) {
  fs::remove(Catalogue() / "DelZip179.dll");
  Open();
  WalkToProxyPage();
  Next();
  ExpectAbortWith("HTTP/1.0 404 File not found");
  // The failed engine download still leaves an empty DelZip179.dll behind, and nothing else.
  EXPECT_EQ(Tree(InstallFolder()), (std::map<std::string, std::string>{{"DelZip179.dll", ""}}));
}

// The engine is judged before anything else is fetched or extracted: a server of its own
// records every request of the run.
TEST_F(ProgramStep, WrongEngineDigestFetchesNothingElse) {
  TempDir logs;
  // Serves the folder two levels above the catalogue, so request paths keep the catalogus/korvane/
  // part that the base URL below gives them.
  StaticServer server(Catalogue().parent_path().parent_path(), (logs / "requests.log").string());
  ASSERT_TRUE(server.Started());
  config_.server.downloadBaseUrl =
      "http://127.0.0.1:" + std::to_string(server.Port()) + "/catalogus/korvane/";
  config_.server.engineDigest = std::string(64, '0');
  Open();
  WalkToProxyPage();
  Next();
  ExpectAbortWith("De gedownloade uitpakmodule is niet de verwachte.");
  std::vector<std::string> files;
  for (const auto& [name, bytes] : Tree(InstallFolder())) files.push_back(name);
  EXPECT_EQ(files, std::vector<std::string>{"DelZip179.dll"});
  std::vector<std::string> requests;
  std::istringstream log(ReadFile(logs / "requests.log"));
  // For a log line holding "GET /catalogus/korvane/main.zip HTTP/1.0", get + 5 skips the quote,
  // GET and the blank, and the substring runs to the next blank: /catalogus/korvane/main.zip.
  for (std::string line; std::getline(log, line);)
    if (const auto get = line.find("\"GET "); get != std::string::npos)
      requests.push_back(line.substr(get + 5, line.find(' ', get + 5) - (get + 5)));
  // Exactly one request, for the engine: the digest check ran before main.zip was asked for.
  EXPECT_EQ(requests, std::vector<std::string>{"/catalogus/korvane/DelZip179.dll"});
}

// The close box during the extraction of main.zip: the engine stops at its next report,
// every file it wrote is whole, upgrade.zip is never asked for and no box appears.
TEST_F(ProgramStep, TheCloseBoxDuringAnExtractionEndsTheRunThere) {
  std::map<std::string, std::string> entries{{"KORVANEMAIN.EXE", "program"}};
  // 300 entries of 40000 bytes, each filled with one letter cycling a to z (entry 27 is all 'b'),
  // make about 12 MB, so the extraction reports progress many times and the close lands midway.
  for (int i = 0; i < 300; ++i)
    entries["FILES/F" + std::to_string(i) + ".TXT"] =
        std::string(40000, static_cast<char>('a' + i % 26));
  OfferArchive("main.zip", entries);
  TempDir logs;
  StaticServer server(Catalogue().parent_path().parent_path(), (logs / "requests.log").string());
  ASSERT_TRUE(server.Started());
  config_.server.downloadBaseUrl =
      "http://127.0.0.1:" + std::to_string(server.Port()) + "/catalogus/korvane/";
  Open();
  WalkToProxyPage();
  bool closed = false;
  TZipMaster& zip = window().Zip();
  // The previous handler is kept by value as shown and still called first, so the window's
  // progress bar goes on updating before the close.
  zip.OnTotalProgress = [&, shown = zip.OnTotalProgress](TZipMaster& sender, std::int64_t total,
                                                         std::int32_t perCent) {
    shown(sender, total, perCent);
    // std::exchange hands back false only once, so the close is asked for on the first report
    // alone.
    if (!std::exchange(closed, true)) View().close();
  };
  Next();
  ASSERT_TRUE(closed);
  EXPECT_TRUE(View().WasClosed());
  EXPECT_TRUE(Boxes().empty());
  for (const auto& [name, bytes] : Tree(InstallFolder())) {
    const auto entry = entries.find(name);
    // Files not yet extracted are absent, and names outside the archive (the engine, main.zip) are
    // skipped; each file that is present must be whole.
    if (entry != entries.end()) {
      EXPECT_EQ(bytes, entry->second) << name << " is torn";
    }
  }
  std::vector<std::string> requests;
  std::istringstream log(ReadFile(logs / "requests.log"));
  for (std::string line; std::getline(log, line);)
    if (const auto get = line.find("\"GET "); get != std::string::npos)
      requests.push_back(line.substr(get + 5, line.find(' ', get + 5) - (get + 5)));
  EXPECT_EQ(requests, (std::vector<std::string>{"/catalogus/korvane/DelZip179.dll",
                                                "/catalogus/korvane/main.zip"}));
}

TEST_F(ProgramStep, MainArchiveMissing) {
  fs::remove(Catalogue() / "main.zip");
  Open();
  WalkToProxyPage();
  Next();
  ExpectAbortWith("HTTP/1.0 404 File not found");
  EXPECT_FALSE(fs::exists(InstallFolder() / "upgrade.zip"));
}

TEST_F(ProgramStep, UpgradeFailingToExtractKeepsTheProgramAndTheArchive) {
  // An upgrade.zip that the engine cannot extract.
  WriteFile(Catalogue() / "upgrade.zip", "PK\x03\x04 this is no archive");
  Open();
  WalkToProxyPage();
  Next();
  ASSERT_EQ(Boxes().size(), 1u);
  // Details of the engine's failure follow Uitpakfout, so only the start of the text is fixed.
  EXPECT_TRUE(Boxes()[0].starts_with("Setup|Uitpakfout ")) << Boxes()[0];
  EXPECT_EQ(Page(), 8);
  // The failed archive stays, while main.zip, extracted first, is gone and its files remain.
  EXPECT_TRUE(fs::exists(InstallFolder() / "upgrade.zip"));
  EXPECT_TRUE(fs::exists(InstallFolder() / "LEESMIJ.TXT"));
  EXPECT_FALSE(fs::exists(InstallFolder() / "main.zip"));
}

TEST_F(ProgramStep, ProxyTickedWithAnEmptyAddressConnectsDirectly) {
  Open();
  WalkToProxyPage();
  Click(control::kUseProxy);
  SetText(control::kProxyPort, "3128");
  InstallProgram();
  // With the proxy ticked but no address, requests go direct, yet the typed port still reaches the
  // proxy parameters.
  EXPECT_EQ(window().Http().ProxyParams.ProxyServer, "");
  EXPECT_EQ(window().Http().ProxyParams.ProxyPort, 3128);
}

TEST_F(ProgramStep, ProxyTickedWithAnEmptyPortUsesPortZero) {
  Open();
  WalkToProxyPage();
  Click(control::kUseProxy);
  SetText(control::kProxyServer, "127.0.0.1");
  Next();
  EXPECT_EQ(window().Http().ProxyParams.ProxyServer, "127.0.0.1");
  // The empty port field becomes 0.
  EXPECT_EQ(window().Http().ProxyParams.ProxyPort, 0);
  ASSERT_EQ(Boxes().size(), 1u);
  // Port 0 names no proxy: refused before anything is sent.
  EXPECT_EQ(Boxes()[0], "Setup|De proxypoort 0 is ongeldig: ze moet tussen 1 en 65535 liggen.");
  EXPECT_EQ(Page(), 8);
}

TEST_F(ProgramStep, ThroughARealProxy) {
  TinyProxy proxy;
  ASSERT_TRUE(proxy.Started()) << proxy.Log();
  Open();
  WalkToProxyPage();
  Click(control::kUseProxy);
  SetText(control::kProxyServer, "127.0.0.1");
  SetText(control::kProxyPort, std::to_string(proxy.Port()));
  InstallProgram();
  EXPECT_EQ(ReadFile(InstallFolder() / "KORVANEMAIN.EXE"), kUpgradedProgram);
  const std::string log = proxy.Log();
  // The proxy's own log must name main.zip, which shows the download passed through it.
  EXPECT_NE(log.find("main.zip"), std::string::npos) << log;
}

}  // namespace
}  // namespace setup::test

namespace setup::test {
namespace {

// Events are let through while the step runs: a Cancel confirmed then shows Abort while
// the step goes on to its end, and a close ends the program only after the step.
TEST_F(ProgramStep, CancelConfirmedDuringTheStepLetsItFinishOnAbort) {
  Open();
  WalkToProxyPage();
  // The queued Yes answers the confirmation that Cancel raises; the zero timer fires at the step's
  // first pass of events, so Cancel is pressed while the step runs.
  boxes_.answers.push_back(QMessageBox::Yes);
  QTimer::singleShot(0, &View(), [this] { Click(control::kCancel); });
  Next();
  EXPECT_EQ(Page(), 8);
  EXPECT_EQ(View().Front(), FrontButton::Finish);
  EXPECT_FALSE(View().CancelVisible());
  // The step ran to its end despite the confirmed Cancel.
  EXPECT_EQ(ReadFile(InstallFolder() / "KORVANEMAIN.EXE"), kUpgradedProgram);
}

// A close that the step's first pass of events meets: the step starts no work, so
// nothing is fetched or written and no box appears.
TEST_F(ProgramStep, ACloseAsTheStepStartsFetchesNothing) {
  Open();
  WalkToProxyPage();
  // The close is queued for the step's first pass of events, before any download starts.
  QTimer::singleShot(0, &View(), [this] { View().close(); });
  Next();
  EXPECT_TRUE(View().WasClosed());
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(fs::exists(InstallFolder() / "DelZip179.dll"));
  EXPECT_FALSE(fs::exists(InstallFolder() / "KORVANEMAIN.EXE"));
}

}  // namespace
}  // namespace setup::test
