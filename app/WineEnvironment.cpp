/*
 * Checks for Wine and its prefix, logging each result; MakePrefix runs wineboot within limit_
 * while the callback keeps the window answering, then rescans the files and reloads the drive
 * list.
 */
#include "app/WineEnvironment.h"

#include "platform/log/SetupLog.h"
#include "platform/wineprefix/WinePrefixMaker.h"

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
  const PrefixOutcome outcome =
      MakeWinePrefix(files_.Prefix(), limit_, [this] { view_.ProcessWindowMessages(); });
  LogEvent(outcome.detail);
  files_.Rescan();
  view_.ReloadDrives();
  // A prefix that was made still fails here if the rescan finds no fixed drive.
  return outcome.made && !files_.FixedDrives().empty();
}

}  // namespace setup
