#include "support/Peers.h"

namespace setup::test {
namespace {

// Starts tinyproxy with its files in dir, letting 127.0.0.1 through, with further
// settings lines; sets port; nullptr when it never listened. tinyproxy takes its port
// from its configuration only.
std::unique_ptr<ChildProcess> StartTinyproxy(const TempDir& dir, const std::string& settings,
                                             int& port) {
  return StartOnFreePort(
      [&](int tried) {
        WriteFile(dir / "tinyproxy.conf",
                  "Port " + std::to_string(tried) +
                      "\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 30\nMaxClients 4\n"
                      "LogLevel Info\nPidFile \"" +
                      (dir / "pid").string() + "\"\n" + settings);
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{"tinyproxy", "-d", "-c", (dir / "tinyproxy.conf").string()},
            (dir / "log").string());
      },
      port);
}

}  // namespace

TinyProxy::TinyProxy() {
  process_ = StartTinyproxy(dir_, "", port_);
  started_ = process_ != nullptr;
}

TinyProxy::TinyProxy(int connectPort) {
  process_ = StartTinyproxy(dir_, "ConnectPort " + std::to_string(connectPort) + "\n", port_);
  started_ = process_ != nullptr;
}

std::string TinyProxy::Log() const {
  return ReadFile(dir_ / "log");
}

StaticServer::StaticServer(const std::filesystem::path& root, const std::string& logFile) {
  const std::string portFile = (dir_ / "port").string();
  process_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"python3", SETUP_SOURCE_DIR "/tests/support/static-server.py",
                               root.string(), portFile},
      logFile);
  port_ = process_->WaitForPortFile(portFile);
  started_ = port_ != 0;
}

}  // namespace setup::test
