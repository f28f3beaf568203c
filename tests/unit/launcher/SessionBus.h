// A D-Bus session of the test's own, with GIO's metadata store (gvfsd-metadata, started
// by the bus when first asked) keeping its database in a scratch home: the marks a
// desktop reads are set and read there, never in the user's own session.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace setup::test {

// Sets an environment variable for the object's life, then puts back what was there.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
  }
  ~ScopedEnvironment() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// What GIO's metadata store offers here: the bus daemon, gio and the store's service.
inline bool HaveGioMetadataStore() {
  return HaveProgram("dbus-daemon") && HaveProgram("gio") &&
         std::filesystem::exists("/usr/share/dbus-1/services/org.gtk.vfs.Metadata.service");
}

class SessionBus {
 public:
  SessionBus() {
    std::filesystem::create_directories(root_.Path() / "share");
    const std::string socket = (root_.Path() / "bus").string();
    {
      // The daemon, and the services it starts, keep the environment it was started in.
      const ScopedEnvironment dataHome("XDG_DATA_HOME", (root_.Path() / "share").string());
      const ScopedEnvironment runtime("XDG_RUNTIME_DIR", root_.Path().string());
      daemon_ = std::make_unique<ChildProcess>(
          std::vector<std::string>{"dbus-daemon", "--session", "--nofork",
                                   "--address=unix:path=" + socket},
          (root_.Path() / "dbus.log").string());
    }
    for (int i = 0; i < 1000 && !std::filesystem::exists(socket) && daemon_->Running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (std::filesystem::exists(socket))
      address_.emplace("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socket);
  }

  bool Started() const { return address_.has_value(); }

  // gio's reading of one attribute of the file; empty when it has none.
  static std::string Attribute(const std::filesystem::path& file, const std::string& name) {
    const std::string command = "gio info -a '" + name + "' '" + file.string() + "' 2>/dev/null";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[512];
      while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
      ::pclose(pipe);
    }
    const std::string key = "  " + name + ": ";
    const auto at = output.find(key);
    if (at == std::string::npos) return {};
    const auto end = output.find('\n', at);
    return output.substr(at + key.size(), end - at - key.size());
  }

 private:
  TempDir root_;
  std::unique_ptr<ChildProcess> daemon_;
  std::optional<ScopedEnvironment> address_;
};

}  // namespace setup::test
