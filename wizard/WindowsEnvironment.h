// Wine as the wizard sees it: the program that runs the installed Windows program, and
// the prefix, the Windows environment, that it runs in.
#pragma once

namespace setup {

class WindowsEnvironment {
 public:
  virtual ~WindowsEnvironment() = default;
  // Whether wine can be started on this machine.
  virtual bool WineInstalled() const = 0;
  // Whether Wine has made the prefix, so that its drives can be listed.
  virtual bool PrefixExists() const = 0;
  // Lets Wine make the prefix, then lists its drives; the window stays drawn and takes
  // no input meanwhile. True when the prefix was made.
  virtual bool MakePrefix() = 0;
};

}  // namespace setup
