// The zip component around its engine: which engines it accepts, that it releases them
// after each operation, its progress events, error properties and password answers.
// Stand-in engines (ScriptEngine.cpp) read the "archive" as the script of their reports.
// A shared library that is no engine is zlib's.
#include <gtest/gtest.h>

#include "ZipMasterTest.h"
#include "engine/DelZipEngine.h"
#include "platform/base/Exception.h"
#include "transfer/Unzip.h"

namespace fs = std::filesystem;

namespace setup::test {
namespace {

TEST_F(ZipMasterTest, OnlyEnginesOfVersions179To300Load) {
  const fs::path engines = SCRIPT_ENGINE_DIR;
  const std::string shown = "C:\\KORVANEMAIN\\DelZip179.dll";
  const std::string refused = "Unzip Error:11: The extraction engine " + shown + " has version ";
  // Each module is made the trusted one, so only its version or kind decides the outcome; an empty
  // message means the run succeeded.
  const std::pair<fs::path, std::string> cases[] = {
      {engines / "v178" / "DelZip179.dll", refused + "178; versions 179 to 300 are accepted"},
      {engines / "v301" / "DelZip179.dll", refused + "301; versions 179 to 300 are accepted"},
      {engines / "v300" / "DelZip179.dll", ""},
      {SETUP_ZLIB_FILE, "Unzip Error:10: " + shown + " is not an extraction engine"},
      {prefix_.Path() / "not-a-module", "Unzip Error:10: Cannot load the extraction engine " +
                                            shown +
                                            ": the system cannot load it as a program library"},
  };
  // Two hundred bytes of text, which the system cannot load as a library.
  WriteFile(prefix_.Path() / "not-a-module", std::string(200, 'x'));
  for (const auto& [module, message] : cases) {
    SCOPED_TRACE(module);
    TrustEngine(module);
    // Written afresh for each case, because a successful extraction deletes the archive while a
    // refusal leaves it, as the check below shows.
    WriteFile(Native("main.zip"), "entry 0 a.txt\ntotal 10\nprogress 10\nend\n");
    EXPECT_EQ(Run(), message);
    EXPECT_EQ(fs::exists(Native("main.zip")), !message.empty());
    // Whether it was accepted or refused, the engine is unloaded once the run ends.
    EXPECT_FALSE(EngineMapped(Native("DelZip179.dll")));
  }
}

TEST_F(ZipMasterTest, TheEngineIsLoadedFromDllDirectoryOnlyWhileAnOperationRuns) {
  MakeZip("main.zip", {{"a.txt", "a"}, {"b.txt", "b"}});
  const fs::path engine = Native("DelZip179.dll");
  std::vector<bool> mappedWhileWorking;
  zip_.OnProcessMessages = [&] { mappedWhileWorking.push_back(EngineMapped(engine)); };
  EXPECT_FALSE(EngineMapped(engine));
  EXPECT_EQ(Run(), "");
  EXPECT_FALSE(EngineMapped(engine));
  // Without at least one pump, the check below would pass on nothing; no false sample means the
  // engine was loaded at every pump.
  ASSERT_FALSE(mappedWhileWorking.empty());
  EXPECT_EQ(std::count(mappedWhileWorking.begin(), mappedWhileWorking.end(), false), 0);
  EXPECT_EQ(ReadFile(Native("b.txt")), "b");
}

// The list ends a batch (101), the engine's reports give 100 * done / total rounded
// down against the last announced total (0 when either is 0), and its end is 101 again.
TEST_F(ZipMasterTest, TotalProgressFollowsTheEnginesReports) {
  Script(300,
         "entry 0 a.txt\nentry 0 b.txt\n"
         "total 3000\nprogress 0\nprogress 999\nprogress 1000\nprogress 2999\nprogress 3000\n"
         "total 0\nprogress 7\ntotal 5000000000\nprogress 4999999999\nend\n");
  EXPECT_EQ(Run(), "");
  // Traced: 999 and 1000 of 3000 both give 33, 2999 gives 99 and 3000 gives 100. Progress 7 after
  // total 0 gives 0, with a total of 0. 4999999999 of 5000000000, a total past 32 bits, gives 99.
  // Total lines raise no event of their own.
  EXPECT_EQ(progress_, (std::vector<Progress>{{0, 101},
                                              {3000, 0},
                                              {3000, 33},
                                              {3000, 33},
                                              {3000, 99},
                                              {3000, 100},
                                              {0, 0},
                                              {5000000000, 99},
                                              {0, 101}}));
  // Count is the two listed entries; the eleven reports behind pumped_ below are three totals,
  // seven progress lines and the end.
  EXPECT_EQ(zip_.Count(), 2);
  // Two entries listed, eleven reports while extracting.
  EXPECT_EQ(pumped_, 2 + 11);
}

// 101 stays the end of a batch: an engine that reports more than it announced shows 100.
TEST_F(ZipMasterTest, TotalProgressNeverPassesAHundredWhileWorking) {
  // Progress 10, 11 and 55050240 against a total of 10 would give 100, 110 and far more; each is
  // shown as 100.
  Script(300, "total 10\nprogress 10\nprogress 11\nprogress 55050240\nend\n");
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(progress_,
            (std::vector<Progress>{{0, 101}, {10, 100}, {10, 100}, {10, 100}, {0, 101}}));
}

TEST_F(ZipMasterTest, TotalProgressOfARealExtraction) {
  const std::string big = NoiseBytes(1024 * 1024 + 17, 4);
  MakeZip("main.zip", {{"a.bin", big}, {"sub/b.txt", "bbb"}, {"c.txt", ""}});
  // The total is the sum of the entries' sizes: 1048593 + 3 + 0 = 1048596.
  const std::int64_t total = static_cast<std::int64_t>(big.size()) + 3;
  EXPECT_EQ(Run(), "");
  ASSERT_GE(progress_.size(), 5u);
  EXPECT_EQ(progress_.front(), (Progress{0, 101}));
  EXPECT_EQ(progress_[1], (Progress{total, 0}));
  EXPECT_EQ(progress_[progress_.size() - 2], (Progress{total, 100}));
  EXPECT_EQ(progress_.back(), (Progress{0, 101}));
  // Between the opening and closing 101, each event carries that total and no percentage falls
  // below the one before.
  for (std::size_t i = 2; i + 1 < progress_.size(); ++i) {
    EXPECT_EQ(progress_[i].totalSize, total);
    EXPECT_GE(progress_[i].perCent, progress_[i - 1].perCent);
  }
}

TEST_F(ZipMasterTest, ErrorPropertiesFollowTheLastReportedError) {
  struct Case {
    const char* script;
    std::int32_t fullErrCode;
    std::string errMessage;
  };
  // Traced: 773 & 0xFF is 5, and a skip with no message gets the resource text. A later message
  // replaces an earlier one, and its slashes become backslashes. Code 0 is no error. 256 has low
  // byte 0 and no message but still fails the run. -2 gives low byte 254.
  const Case cases[] = {
      {"skip 773 a.txt\n", 773, "Resource missing for 5"},
      {"message 7 in a/b: gone\nskip 9 c.txt\n", 9, "in a\\b: gone"},
      {"message 7 first\nmessage 6 second/one\n", 6, "second\\one"},
      {"message 0 only a remark\nskip 0 a.txt\n", 0, ""},
      {"message 256 low byte clear\n", 256, ""},
      {"skip -2 a.txt\n", -2, "Resource missing for 254"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    Script(300, std::string("total 1\n") + c.script + "end\n");
    const std::string message = Run();
    EXPECT_EQ(zip_.FullErrCode(), c.fullErrCode);
    EXPECT_EQ(zip_.ErrCode(), c.fullErrCode & 0xFF);
    EXPECT_EQ(zip_.ErrMessage(), c.errMessage);
    EXPECT_EQ(message, c.fullErrCode == 0
                           ? ""
                           : "Unzip Error:" + std::to_string(c.fullErrCode) + ": " + c.errMessage);
    // The archive stays exactly when the run failed, that is, when the full code is not 0.
    EXPECT_EQ(fs::exists(Native("main.zip")), c.fullErrCode != 0);
  }
}

TEST_F(ZipMasterTest, FurtherPasswordRequestsGetAnEmptyPasswordUpToTheCount) {
  // Answers are one line per request: with count N, the first N requests get "1:" and the rest
  // "0", so count 0 answers "0" to all three.
  const std::pair<int, std::string> cases[] = {
      {1, "1:\n0\n0\n"}, {0, "0\n0\n0\n"}, {2, "1:\n1:\n0\n"}};
  for (const auto& [count, answers] : cases) {
    SCOPED_TRACE(count);
    zip_.SetPasswordReqCount(count);
    Script(300, "password\npassword\npassword\nend\n");
    // Removed first so the file holds only this run's answers.
    fs::remove(Native("main.zip.answers"));
    EXPECT_EQ(Run(), "");
    EXPECT_EQ(ReadFile(Native("main.zip.answers")), answers);
  }
}

TEST_F(ZipMasterTest, AnErrorOfAnEventHandlerLeavesUnchangedAfterTheEngineIsReleased) {
  Script(300, "total 10\nprogress 5\nprogress 10\nend\n");
  int after = 0;
  // Throws at 50%, halfway through the script's reports.
  zip_.OnTotalProgress = [&](TZipMaster&, std::int64_t, std::int32_t perCent) {
    if (perCent == 50) throw EFCreateError("window gone");
    if (perCent == 100) ++after;
  };
  // The handler's own exception type and message come out of Unzip unchanged.
  EXPECT_THROW(
      {
        try {
          Unzip(zip_, files_, "C:\\KORVANEMAIN\\main.zip");
        } catch (const EFCreateError& error) {
          EXPECT_EQ(error.Message(), "window gone");
          throw;
        }
      },
      EFCreateError);
  EXPECT_EQ(after, 0);  // the engine stopped at once
  // After the throw, the engine is still unloaded and the archive, not extracted, is kept.
  EXPECT_FALSE(EngineMapped(Native("DelZip179.dll")));
  EXPECT_TRUE(fs::exists(Native("main.zip")));
}

TEST_F(ZipMasterTest, TextSettingsForTheTranslationLeaveThePasswordOut) {
  const auto& settings = TZipMaster::TextSettings();
  // Only these four names are in the table; Password is absent, so the two lines at the end throw
  // for it.
  EXPECT_EQ(settings.Names(),
            (std::vector<std::string>{"DLLDirectory", "ExtrBaseDir", "Language", "ZipFileName"}));
  EXPECT_EQ(settings.Get(zip_, "Language"), "NL");
  settings.Set(zip_, "ExtrBaseDir", "D:\\");
  EXPECT_EQ(zip_.ExtrBaseDir(), "D:\\");
  // Naming the archive reads its entries, through the table as through the property.
  MakeZip("named.zip", {{"a.txt", "a"}, {"b.txt", "b"}});
  settings.Set(zip_, "ZipFileName", "C:\\KORVANEMAIN\\named.zip");
  EXPECT_EQ(zip_.Count(), 2);
  EXPECT_THROW(settings.Get(zip_, "Password"), EUnknownSetting);
  EXPECT_THROW(settings.Set(zip_, "Password", "x"), EUnknownSetting);
}

}  // namespace
}  // namespace setup::test
