// Peers on Windows: each one asked of the peer host on the Linux side, which runs it
// with the Linux code of the same class for as long as the line to it is open.
#include "support/PeerLink.h"
#include "support/Peers.h"

namespace setup::test {

Peer::Peer() : runner_(std::make_unique<PeerRunner>()) {}
Peer::~Peer() = default;

bool HavePeerProgram(const std::string& name) {
  return PeerLink().AskNumber({"have", name}) == 1;
}

TinyProxy::TinyProxy(int connectPort, Clients clients) {
  port_ = runner_->link.AskNumber(
      {"tinyproxy", std::to_string(connectPort), clients == Clients::kNone ? "none" : "loopback"});
}

std::string TinyProxy::Log() const {
  const auto answer = runner_->link.Ask({"log"});
  return answer.empty() ? "(no peer host)" : answer[0];
}

// Folders are named as Windows names them; the host finds them in the prefix.
StaticServer::StaticServer(const std::filesystem::path& root, const std::string&) {
  port_ = runner_->link.AskNumber({"static", root.string()});
}

Squid::Squid() {
  port_ = runner_->link.AskNumber({"squid"});
}

Nginx::Nginx(const std::filesystem::path& root, const std::string& serverSettings,
             const std::filesystem::path& certificate, const std::filesystem::path& key) {
  port_ = runner_->link.AskNumber(
      {"nginx", root.string(), serverSettings, certificate.string(), key.string()});
}

std::string Nginx::AccessLog(std::size_t lines) const {
  const auto answer = runner_->link.Ask({"accesslog", std::to_string(lines)});
  return answer.empty() ? "" : answer[0];
}

NodeServer::NodeServer(const std::string& handler) {
  port_ = runner_->link.AskNumber({"node", handler});
}

}  // namespace setup::test
