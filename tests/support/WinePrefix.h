// A real Wine prefix for a test. wineboot makes one prefix per test run, headless, and
// its wineserver is waited for; each test then gets a copy of it with a home folder of
// its own, which the prefix's desktop folder leads to, as on a user's machine.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace setup::test {

class WinePrefix {
 public:
  // True when wine, wineboot and wineserver can be run here.
  static bool Available();

  // Copies the run's prefix (making it first when needed) to root/prefix, with its home
  // folder at root/home.
  explicit WinePrefix(const std::filesystem::path& root);
  // Ends the prefix's wineserver, if one runs, and waits for it.
  ~WinePrefix();
  WinePrefix(const WinePrefix&) = delete;
  WinePrefix& operator=(const WinePrefix&) = delete;

  const std::filesystem::path& Path() const { return prefix_; }
  const std::filesystem::path& Home() const { return home_; }
  // The user Wine made the profile for (the one running the tests).
  const std::string& User() const { return user_; }
  // The native folder C:\users\<user>\Desktop leads to: the home's Desktop.
  std::filesystem::path DesktopFolder() const { return home_ / "Desktop"; }
  // The Windows path text of that folder.
  std::string WindowsDesktop() const { return "C:\\users\\" + user_ + "\\Desktop"; }
  // Adds drive <letter>: at <prefix>/drive_<letter>.
  std::filesystem::path AddDrive(char letter);

  struct Result {
    int status = -1;     // exit status; -1 when it did not end normally in time
    std::string output;  // what it wrote to its standard output
  };
  // Runs a command in this prefix's environment (WINEPREFIX, HOME, no display, quiet
  // Wine, a UTF-8 locale for the names of native files), from workingDir when given;
  // without WINEPREFIX when the command must name the prefix itself. A command that has
  // not ended after timeoutSeconds is killed.
  Result Run(const std::vector<std::string>& argv, const std::filesystem::path& workingDir = {},
             int timeoutSeconds = 120, bool withPrefix = true) const;
  // Runs a Windows program under wine.
  Result Wine(std::vector<std::string> argv, int timeoutSeconds = 120) const;
  // Ends the prefix's wineserver (it saves the registry first) and waits for it.
  void StopServer() const;

 private:
  std::filesystem::path prefix_;
  std::filesystem::path home_;
  std::string user_;
};

// "NAME=value" lines as a map.
std::map<std::string, std::string> NameValueLines(const std::string& text);

}  // namespace setup::test
