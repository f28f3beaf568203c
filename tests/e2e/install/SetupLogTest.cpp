/*
 * Runs the real setup window with its log switched on and checks the events it writes: the start
 * line, the pages, each GET with status, size and timing, the engine check, the extractions, the
 * settings written, the shortcut and launcher, the boxes and the Abort page. The SetupLogRun
 * fixture plants a TEMP value in the prefix's user hive, so the log must land in that folder once
 * the value is expanded. OpenWithLog opens the log, makes it current through ScopedSetupLog, and
 * only then opens the window. Events strips each line's timestamp, and Matching filters the events
 * by pattern. Two standalone tests cover password masking and a prefix built by wineboot itself.
 */
#include <regex>
#include <sstream>

#include "InstallHarness.h"
#include "platform/log/LogFolder.h"

namespace fs = std::filesystem;

namespace setup::test {
namespace {

// The real window writing its log into the temporary folder that the prefix's registry
// names for the user, as a prefix made by wineboot does.
class SetupLogRun : public InstallHarness {
 protected:
  SetupLogRun() {
    // Appends an [Environment] key whose TEMP value is an expandable string naming %USERPROFILE%;
    // the log's folder equals TempFolder only if that value is expanded against the Wine user's
    // profile.
    WriteFile(UserHive(), ReadFile(UserHive()) +
                              "[Environment] 1700000000\n#time=1d9a0000000000\n"
                              "\"TEMP\"=str(2):\"%USERPROFILE%\\\\AppData\\\\Local\\\\Temp\"\n\n");
    fs::create_directories(TempFolder());
  }

  fs::path TempFolder() const {
    // The expanded TEMP value as a host path, under drive_c/users/<Wine user>.
    return Drive('c') / "users" / WineUserName() / "AppData" / "Local" / "Temp";
  }

  // From the start to the Abort page that a failing program installation shows.
  void InstallProgramToAbort() {
    // Reaches page 8 only when the test has first set the run up to fail; the ASSERT stops the
    // test if it ended anywhere else.
    OpenWithLog();
    WalkToProxyPage();
    Next();
    ASSERT_EQ(Page(), 8);
  }

  void OpenWithLog(bool expectLog = true) {
    // Rooted at the prefix, the parent of drive_c, so the log folder is resolved through the
    // prefix's registry and drives.
    files_.emplace(Drive('c').parent_path());
    log_ = OpenSetupLog(*files_, config_);
    // expectLog is false where no folder can hold the log: the log object is still made, but stays
    // closed.
    ASSERT_EQ(log_->IsOpen(), expectLog);
    if (expectLog) {
      EXPECT_EQ(log_->Path().parent_path(), TempFolder());
    }
    // Made current before Open, so the window's very first event is written to the log.
    scope_.emplace(*log_);
    Open();
  }

  // The events of the log, without their timestamps.
  std::vector<std::string> Events() const {
    std::vector<std::string> events;
    std::istringstream in(ReadFile(log_->Path()));
    // Each line is a millisecond timestamp with zone offset, a blank, and the event. getline
    // splits on \n alone, so the CR of each CRLF line end is left for the pattern to drop. Group 1
    // is the event.
    static const std::regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} [+-]\d{4} (.*)\r$)");
    for (std::string line; std::getline(in, line);) {
      std::smatch match;
      EXPECT_TRUE(std::regex_match(line, match, stamp)) << line;
      events.push_back(match[1]);
    }
    return events;
  }
  // The events that match pattern, in order.
  std::vector<std::string> Matching(const std::string& pattern) const {
    std::vector<std::string> found;
    // Searched, not matched whole: callers anchor with ^ where they mean the start.
    const std::regex re(pattern);
    for (const auto& event : Events())
      if (std::regex_search(event, re)) found.push_back(event);
    return found;
  }
  std::string Url(const std::string& name) const { return config_.server.downloadBaseUrl + name; }

  void ExpectNoPassword() const {
    // Scans the raw file, masked lines included, for the test password, the word sleutel and the
    // configured archive password.
    const std::string text = ReadFile(log_->Path());
    for (const std::string& secret :
         {std::string(kTestPassword), std::string("sleutel"), config_.archivePassword})
      EXPECT_EQ(text.find(secret), std::string::npos) << "the log holds '" << secret << "'";
  }

  // Declared in this order so destruction runs scope_ first, then log_, then files_, the one log_
  // was opened from.
  std::optional<FileSystem> files_;
  std::unique_ptr<SetupLog> log_;
  std::optional<ScopedSetupLog> scope_;
};

TEST_F(SetupLogRun, ASuccessfulRunFromStartToEnd) {
  OpenWithLog();
  WalkToProxyPage('C', true);
  InstallProgram();
  Next();
  ASSERT_EQ(Page(), 7) << ::testing::PrintToString(Boxes());
  Click(control::kFinish);

  const auto events = Events();
  ASSERT_FALSE(events.empty());
  // The first event names the version, the language, the prefix, both drives with their host
  // folders, the base URL, and a 64-hex engine digest.
  EXPECT_TRUE(std::regex_match(
      events.front(),
      std::regex("Setup \\d+\\.\\d+ started: language nl \\(catalogue found\\), prefix " +
                 Drive('c').parent_path().string() +
                 ", drives C: \\(.*drive_c\\) D: \\(.*drive_d\\), "
                 "download base URL http://127\\.0\\.0\\.1:\\d+/catalogus/korvane/, engine digest "
                 "[0-9a-f]{64}")))
      << events.front();
  // Anchored at ^, this skips the start line, which mentions language nl mid-line, and finds only
  // the switch to fr.
  EXPECT_EQ(Matching("^language"), std::vector<std::string>{"language fr (catalogue found)"});
  EXPECT_EQ(Matching("^Page"),
            (std::vector<std::string>{"Page 1 Start", "Page 2 Locatie", "Page 3 ProxySettings",
                                      "Page 4 InstallMain", "Page 5 Data", "Page 6 InstallData",
                                      "Page 7 Einde"}));
  const auto requests = Matching("^GET");
  ASSERT_EQ(requests.size(), 4u) << ::testing::PrintToString(requests);
  const char* names[] = {"DelZip179.dll", "main.zip", "upgrade.zip", "data.zip"};
  // Four downloads in order; each logged byte count must equal the size of that file in the
  // catalogue.
  for (std::size_t i = 0; i < 4; ++i) {
    const auto size = fs::file_size(Catalogue() / names[i]);
    EXPECT_TRUE(std::regex_match(
        requests[i],
        std::regex("GET " + std::regex_replace(Url(names[i]), std::regex("\\."), "\\.") +
                   ": HTTP/1\\.[01] 200 OK, " + std::to_string(size) +
                   " bytes in \\d+ ms, (new connection|connection reused)")))
        << requests[i];
  }
  const auto engine = Matching("^Engine check");
  ASSERT_EQ(engine.size(), 1u);
  EXPECT_EQ(engine[0], "Engine check of C:\\KORVANEMAIN\\DelZip179.dll: expected " +
                           config_.server.engineDigest + ", found " + config_.server.engineDigest +
                           ", accepted");
  const auto extractions = Matching("^Extracted");
  // main.zip, upgrade.zip and data.zip, in that order.
  ASSERT_EQ(extractions.size(), 3u);
  EXPECT_TRUE(std::regex_match(
      extractions[0], std::regex(R"(Extracted C:\\KORVANEMAIN\\main\.zip \(\d+ entries, )" +
                                 std::to_string(fs::file_size(Catalogue() / "main.zip")) +
                                 R"( bytes\) into C:\\KORVANEMAIN\\: code 0)")))
      << extractions[0];
  EXPECT_TRUE(extractions[2].starts_with("Extracted C:\\KORVANEMAIN\\DATA\\data.zip (1 entries, "))
      << extractions[2];
  EXPECT_EQ(Matching("^Install folder"),
            std::vector<std::string>{"Install folder C:\\KORVANEMAIN\\ created"});
  EXPECT_EQ(Matching("^Settings file"),
            (std::vector<std::string>{"Settings file C:\\KORVANEMAIN\\SETUP.INI: [SETUP] TAAL=FRB",
                                      "Settings file C:\\KORVANEMAIN\\SETUP.INI: [SETUP] "
                                      "DATA_DIRECTORY=C:\\KORVANEMAIN\\DATA"}));
  EXPECT_EQ(Matching("^Desktop shortcut"),
            std::vector<std::string>{
                "Desktop shortcut written: C:\\users\\tester\\Desktop\\KORVANE.lnk"});
  EXPECT_EQ(Matching("^Desktop launcher"),
            std::vector<std::string>{"Desktop launcher written: " +
                                     (Home() / "Desktop" / "KORVANE.desktop").string()});
  // A full run shows no box and never reaches the Abort page.
  EXPECT_TRUE(Matching("box|Abort").empty());
  EXPECT_EQ(events.back(), "The window is closed.");
  ExpectNoPassword();
}

TEST_F(SetupLogRun, AFailedDownloadShowsItsRequestAndTheErrorShown) {
  fs::remove(Catalogue() / "main.zip");
  InstallProgramToAbort();
  const auto events = Events();
  const auto requests = Matching("^GET");
  // Only main.zip is missing, so the engine arrives and the second request gets 404.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(std::regex_search(requests[0], std::regex("DelZip179\\.dll: HTTP/1\\.[01] 200 OK")));
  // A failed request keeps the fields of a good one and adds failed: with the error.
  EXPECT_TRUE(std::regex_match(
      requests[1],
      std::regex(".*/main\\.zip: HTTP/1\\.0 404 File not found, \\d+ bytes in \\d+ ms, "
                 "(new connection|connection reused), failed: HTTP/1\\.0 404 File not found")))
      << requests[1];
  // The Abort page, then the box with the same message, then nothing more was fetched.
  const auto abort =
      std::find(events.begin(), events.end(), "Abort page: HTTP/1.0 404 File not found");
  ASSERT_NE(abort, events.end()) << ::testing::PrintToString(events);
  // Guards the dereference of abort + 1 below.
  ASSERT_NE(abort + 1, events.end());
  // The order is the page event, then the Abort page's message, then the same text in the error
  // box.
  EXPECT_EQ(*(abort - 1), "Page 8 Abort");
  EXPECT_EQ(*(abort + 1), "Error box: HTTP/1.0 404 File not found");
  ExpectNoPassword();
}

TEST_F(SetupLogRun, AWrongPasswordShowsTheExtractionCodeButNeverThePassword) {
  config_.archivePassword = "verkeerd";
  InstallProgramToAbort();
  const auto extractions = Matching("^Extracted");
  ASSERT_EQ(extractions.size(), 1u);
  // The failing code is any nonzero number and is followed by the engine's message.
  EXPECT_TRUE(std::regex_match(
      extractions[0],
      std::regex(
          R"(Extracted C:\\KORVANEMAIN\\main\.zip \(\d+ entries, \d+ bytes\) into C:\\KORVANEMAIN\\: code -?[1-9]\d*, .+)")))
      << extractions[0];
  const auto boxes = Matching("^Error box: Uitpakfout ");
  EXPECT_EQ(boxes.size(), 1u) << ::testing::PrintToString(Events());
  ExpectNoPassword();
}

TEST_F(SetupLogRun, ARefusedConnectionIsOneEscapedLine) {
  // Port 1 on the loopback gives a refused connection, with no answer and 0 bytes.
  config_.server.downloadBaseUrl = "http://127.0.0.1:1/catalogus/korvane/";
  InstallProgramToAbort();
  const auto requests = Matching("^GET");
  ASSERT_EQ(requests.size(), 1u);
  // The socket error text ends in CR LF. The log writes these as the four characters \r\n, so the
  // event stays on one line; the box event carries the same escaped text.
  EXPECT_TRUE(
      std::regex_search(requests[0], std::regex(": no answer, 0 bytes in \\d+ ms, new connection, "
                                                "failed: Socketfout nr\\. \\d+\\\\r\\\\n")))
      << requests[0];
  EXPECT_EQ(Matching("^Error box: Socketfout nr\\. \\d+\\\\r\\\\n").size(), 1u);
}

// A proxy typed with its user information and without a scheme shows none of it.
TEST_F(SetupLogRun, AProxyTypedWithUserInformationIsMasked) {
  OpenWithLog();
  WalkToProxyPage();
  Click(control::kUseProxy);
  // The user information before @ is logged as ***; port 1 makes the first request fail, so the
  // run stops there.
  SetText(control::kProxyServer, "user:secret@127.0.0.1");
  SetText(control::kProxyPort, "1");
  Next();
  ASSERT_EQ(Page(), 8);
  const auto requests = Matching("^GET");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].find(" via proxy ***@127.0.0.1:1: "), std::string::npos) << requests[0];
  EXPECT_EQ(ReadFile(log_->Path()).find("secret"), std::string::npos);
}

TEST_F(SetupLogRun, AShortcutThatCannotBeWrittenSaysWhy) {
  // With the prefix's desktop folder gone, the .lnk cannot be written, and the log gives the path
  // and the reason.
  fs::remove_all(Desktop());
  OpenWithLog();
  WalkToProxyPage();
  InstallProgram();
  Next();
  EXPECT_EQ(Page(), 7);
  EXPECT_EQ(Matching("^Desktop shortcut"),
            std::vector<std::string>{
                "Desktop shortcut not written: C:\\users\\tester\\Desktop\\KORVANE.lnk could not "
                "be written: the folder C:\\users\\tester\\Desktop\\ does not exist"});
  // What starts the program on the Linux desktop is made all the same, and the log says
  // whether the desktop's trust mark was set, either way.
  EXPECT_EQ(Matching("^Desktop launcher"),
            std::vector<std::string>{"Desktop launcher written: " +
                                     (Home() / "Desktop" / "KORVANE.desktop").string()});
  EXPECT_EQ(Matching("^Menu entry written").size(), 1u);
  // Either outcome of the trust mark is accepted, but exactly one line must say which.
  EXPECT_EQ(Matching("^Launcher (not )?marked trusted").size(), 1u);
}

TEST_F(SetupLogRun, NoDataSetMeansNoShortcutYet) {
  OpenWithLog();
  WalkToProxyPage();
  InstallProgram();
  Click(control::kNoData);
  Next();
  EXPECT_EQ(Page(), 5);
  // The error box comes first, then the shortcut step logs why it wrote nothing.
  EXPECT_EQ(Matching("^(Desktop shortcut|Error box)"),
            (std::vector<std::string>{
                "Error box: De opgegeven locatie bevat geen geldige gegevens.",
                "Desktop shortcut not written: the data location holds no data set; the data page "
                "is shown again"}));
}

TEST_F(SetupLogRun, NoPlaceForTheLogChangesNothing) {
  // The temporary folder and the usual folders for it are all files.
  fs::remove_all(TempFolder());
  WriteFile(TempFolder(), "not a folder");
  // Three parents up from TempFolder is the Wine user's folder, so this blocks users/<Wine
  // user>/Temp with a file as well.
  WriteFile(TempFolder().parent_path().parent_path().parent_path() / "Temp", "not a folder");
  OpenWithLog(false);
  WalkToProxyPage();
  InstallProgram();
  Next();
  EXPECT_EQ(Page(), 7);
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
  EXPECT_TRUE(fs::exists(Desktop() / "KORVANE.lnk"));
  // Without a log the run still reaches page 7 with no box, writes the shortcut, and leaves the
  // blocking file as it was.
  EXPECT_EQ(ReadFile(TempFolder()), "not a folder");
}

TEST(OpenSetupLog, MasksThePasswordWithAndWithoutItsBlank) {
  TempDir tmp;
  MakePrefix(tmp / "prefix");
  BuildConfiguration build;
  build.archivePassword = kTestPassword;
  const auto log = OpenSetupLog(FileSystem(tmp / "prefix"), build);
  ASSERT_TRUE(log->IsOpen());
  {
    // The scope makes the log current for these two events only.
    const ScopedSetupLog scope(*log);
    LogEvent("a sleutel b sleutel c");
    LogEvent("sleutel.");
  }
  const std::string text = ReadFile(log->Path());
  // Each sleutel becomes eight stars whether a blank follows or not; where a blank follows, the
  // mask takes it, so " b" loses its leading blank.
  EXPECT_NE(text.find(" a ********b ********c\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" ********.\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("sleutel"), std::string::npos) << text;
}

// A prefix made by Wine itself: the log lands in the folder that Wine's own command
// interpreter gives as %TEMP%.
TEST(SetupLogInWinePrefix, LandsInTheTemporaryFolderWineNames) {
  TempDir tmp;
  const fs::path prefix = tmp / "prefix";
  // WINEDEBUG=-all silences Wine's own messages. The command builds the prefix, writes its cmd's
  // %TEMP% into temp.txt, and waits with wineserver -w until Wine has exited.
  const std::string wine = "WINEPREFIX='" + prefix.string() + "' WINEDEBUG=-all ";
  ASSERT_EQ(
      RunCommand({"sh", "-c",
                  wine + "wineboot -i >/dev/null 2>&1 && " + wine + "wine cmd /c echo %TEMP% >'" +
                      (tmp / "temp.txt").string() + "' 2>/dev/null; " + wine + "wineserver -w"}),
      0);
  std::string temp = ReadFile(tmp / "temp.txt");
  while (!temp.empty() && (temp.back() == '\n' || temp.back() == '\r')) temp.pop_back();
  ASSERT_TRUE(temp.starts_with("C:\\")) << temp;

  const FileSystem files(prefix);
  const auto folder = files.ToNative(temp);
  // ToNative must map the Windows path to a host folder inside the prefix.
  ASSERT_TRUE(folder);
  // SetupLogFolder must find the same folder from the registry Wine wrote, with no value planted
  // by the test.
  EXPECT_EQ(SetupLogFolder(files), folder);
  BuildConfiguration build;
  build.archivePassword = kTestPassword;
  const auto log = OpenSetupLog(files, build);
  ASSERT_TRUE(log->IsOpen());
  EXPECT_EQ(log->Path().parent_path(), *folder);
}

}  // namespace
}  // namespace setup::test
