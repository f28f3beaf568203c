#include "support/Peers.h"

namespace setup::test {

TinyProxy::TinyProxy() : port_(FreePort()) {
  WriteFile(dir_ / "tinyproxy.conf",
            "Port " + std::to_string(port_) +
                "\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 30\nMaxClients 4\n"
                "LogLevel Info\nPidFile \"" +
                (dir_ / "pid").string() + "\"\n");
  process_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"tinyproxy", "-d", "-c", (dir_ / "tinyproxy.conf").string()},
      (dir_ / "log").string());
  started_ = process_->WaitForPort(port_);
}

std::string TinyProxy::Log() const {
  return ReadFile(dir_ / "log");
}

StaticServer::StaticServer(const std::filesystem::path& root, const std::string& logFile)
    : port_(FreePort()) {
  process_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
                               root.string(), std::to_string(port_)},
      logFile);
  started_ = process_->WaitForPort(port_);
}

}  // namespace setup::test
