// Wine as the wizard sees it: the program that runs the installed Windows program, and
// the prefix, the Windows environment, that it runs in.
#pragma once

#include <string>

namespace setup {

class IWindowsEnvironment {
 public:
  virtual ~IWindowsEnvironment() = default;
  // Whether wine can be started on this machine.
  virtual bool WineInstalled() const = 0;
  // Whether Wine has made the prefix, so that its drives can be listed.
  virtual bool PrefixExists() const = 0;
  // Lets Wine make the prefix, then lists its drives; the window stays drawn and only
  // Cancel and the close box act meanwhile. True when the prefix was made.
  virtual bool MakePrefix() = 0;
  // After MakePrefix: whether the user stopped it (Cancel answered Yes, or the window
  // closed), and otherwise why it failed, in Wine's own words (empty when unknown).
  virtual bool PrefixStopped() const { return false; }
  virtual std::string PrefixFailure() const { return {}; }
};

}  // namespace setup
