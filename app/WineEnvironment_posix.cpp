#include "app/WineEnvironment_posix.h"

#include "platform/log/LogFolder.h"
#include "platform/log/SetupLog.h"
#include "platform/wineprefix/WinePrefixMaker_posix.h"

namespace setup {

bool WineEnvironment::WineInstalled() const {
  const auto wine = FindOnPath("wine");
  LogEvent(wine ? "wine found at " + wine->string() : std::string("wine not found on PATH"));
  return wine.has_value();
}

bool WineEnvironment::PrefixExists() const {
  return files_.HasPrefix();
}

bool WineEnvironment::MakePrefix() {
  LogEvent("Making the prefix " + files_.Prefix().string() + " with wineboot --init");
  // Cancel and the close box act while Wine works (Next is off): a Cancel answered Yes
  // hides Cancel, which stops Wine at once.
  const PrefixOutcome outcome = MakeWinePrefix(files_.Prefix(), limit_, [this] {
    view_.ProcessMessages();
    return view_.CancelVisible() && !view_.WasClosed();
  });
  stopped_ = outcome.stopped;
  failure_ = outcome.reason;
  files_.Rescan();
  // The run that makes the prefix is the one most likely to fail: its log starts as soon
  // as there is a place for it, with everything held back until then.
  if (SetupLog* log = CurrentSetupLog(); log && !log->IsOpen() && outcome.made)
    if (const auto folder = SetupLogFolder(files_)) log->OpenIn(*folder);
  LogEvent(outcome.detail);
  view_.ReloadDrives();
  return outcome.made && !files_.FixedDrives().empty();
}

}  // namespace setup
