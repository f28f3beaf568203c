// SIGTERM, SIGHUP and SIGINT arriving while the data step extracts: Setup is not killed
// on the spot, the step finishes its files, and the window closes as by its close box.
#include <signal.h>

#include <QTest>

#include "InstallHarness.h"
#include "platform/qt/TerminationSignals_posix.h"

namespace fs = std::filesystem;

namespace setup::test {
namespace {

class TerminationSignalsTest : public InstallHarness {};

TEST_F(TerminationSignalsTest, EachSignalClosesTheWindowOnceTheStepIsDone) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    fs::remove_all(Drive('c') / "KORVANEMAIN");
    Open();
    const TerminationSignals terminationSignals([this] { View().close(); });
    WalkToProxyPage();
    InstallProgram();
    // The signal comes as data.zip starts to be extracted, which goes on to its end.
    auto progress = window().Zip().OnTotalProgress;
    bool raised = false;
    window().Zip().OnTotalProgress = [&](TZipMaster& zip, std::int64_t total,
                                         std::int32_t perCent) {
      if (!std::exchange(raised, true)) ::raise(signal);
      progress(zip, total, perCent);
    };
    Next();
    // The request waits for the event loop, which runs again after the step.
    for (int i = 0; i < 100 && !View().WasClosed(); ++i) QTest::qWait(10);
    EXPECT_TRUE(raised);
    EXPECT_TRUE(View().WasClosed());
    EXPECT_EQ(ReadFile(SettingsFile()),
              "[SETUP]\r\nTAAL=NLB\r\nDATA_DIRECTORY=C:\\KORVANEMAIN\\DATA\r\n");
    EXPECT_EQ(ReadFile(Drive('c') / "KORVANEMAIN" / "DATA" / "WINKEL.DAT"),
              "[WINKEL]\r\nNaam=\r\n");
    EXPECT_TRUE(fs::exists(Desktop() / "KORVANE.lnk"));
  }
}

}  // namespace
}  // namespace setup::test
