// SIGTERM, SIGHUP and SIGINT arriving while the data step extracts: Setup is not killed
// on the spot; the window closes as by its close box, and the step stops at its next
// point where no file is half-written.
#include <signal.h>

#include <QTest>

#include "InstallHarness.h"
#include "platform/qt/TerminationSignals_posix.h"

namespace fs = std::filesystem;

namespace setup::test {
namespace {

class TerminationSignalsTest : public InstallHarness {};

TEST_F(TerminationSignalsTest, EachSignalClosesTheWindowAtTheStepsNextSafePoint) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    fs::remove_all(Drive('c') / "KORVANEMAIN");
    Open();
    const TerminationSignals terminationSignals([this] { View().close(); });
    WalkToProxyPage();
    InstallProgram();
    // The signal comes as data.zip starts to be extracted: the close reaches the window
    // at the extraction's next report, which stops there, with no file half-written.
    auto progress = window().Zip().OnTotalProgress;
    bool raised = false;
    window().Zip().OnTotalProgress = [&](TZipMaster& zip, std::int64_t total,
                                         std::int32_t perCent) {
      if (!std::exchange(raised, true)) ::raise(signal);
      progress(zip, total, perCent);
    };
    Next();
    for (int i = 0; i < 100 && !View().WasClosed(); ++i) QTest::qWait(10);
    EXPECT_TRUE(raised);
    EXPECT_TRUE(View().WasClosed());
    // The language was recorded before the data; nothing points at the unfinished set.
    EXPECT_EQ(ReadFile(SettingsFile()), "[SETUP]\r\nTAAL=NLB\r\n");
    const fs::path marker = Drive('c') / "KORVANEMAIN" / "DATA" / "WINKEL.DAT";
    if (fs::exists(marker)) {
      EXPECT_EQ(ReadFile(marker), "[WINKEL]\r\nNaam=\r\n");
    }
    EXPECT_FALSE(fs::exists(Desktop() / "KORVANE.lnk"));
  }
}

}  // namespace
}  // namespace setup::test
