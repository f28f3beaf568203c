// The peer host: runs on the Linux side what a Windows test program under Wine cannot
// start itself (Wine starts no Linux program it can wait for), with the Linux code of the
// same peer classes. Each connection asks for one peer, which lives while it stays open.
// Usage: peer-host <Wine prefix> <port file>; stopped by SIGTERM.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/FullListener.h"
#include "support/LoopbackListener.h"
#include "support/PeerProtocol.h"
#include "support/Peers.h"
#include "support/TlsPeers.h"

namespace setup::test {
namespace {

// The Wine prefix from the first argument; main sets it before the listener accepts, and every
// session thread then only reads it through LinuxPath.
std::filesystem::path g_prefix;

// A Windows path in the prefix ("C:\users\...") as this side reaches it.
std::filesystem::path LinuxPath(const std::string& windowsPath) {
  if (windowsPath.size() < 3 || windowsPath[1] != ':') return windowsPath;
  std::string rest = windowsPath.substr(2);
  for (char& c : rest) c = c == '\\' ? '/' : c;
  const std::string drive(1, static_cast<char>(std::tolower(windowsPath[0])));
  std::error_code ec;
  const auto path = g_prefix / "dosdevices" / (drive + ":" + rest);
  // Resolves symbolic links in the part of the path that exists; when that fails, the unresolved
  // dosdevices path is returned.
  const auto real = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : real;
}

// What one connection holds.
struct Session {
  std::unique_ptr<TinyProxy> proxy;
  std::unique_ptr<Peer> peer;
  // Owns nothing: it points at the Nginx that peer holds, so that accesslog can reach its log.
  // Only the nginx request sets it.
  Nginx* nginx = nullptr;
  std::unique_ptr<TestCa> ca;
  std::unique_ptr<ScriptedTlsServer> scripted;
  std::unique_ptr<FullListener> full;
};

std::string Number(int n) {
  return std::to_string(n);
}

// Turns one decoded request into answer fields. r[0] names the command and later fields are its
// arguments, read as empty when missing. Unknown commands, and commands whose object this session
// lacks, get an empty answer. Serve never passes an empty r.
std::vector<std::string> Answer(Session& s, const std::vector<std::string>& r) {
  const std::string& what = r[0];
  const auto field = [&](std::size_t i) { return i < r.size() ? r[i] : std::string(); };
  if (what == "have") return {HaveProgram(field(1)) ? "1" : "0"};
  if (what == "tinyproxy") {
    // Assigning a new proxy destroys any earlier one of this session; the peers below are replaced
    // the same way.
    s.proxy = std::make_unique<TinyProxy>(
        std::atoi(field(1).c_str()),
        field(2) == "none" ? TinyProxy::Clients::kNone : TinyProxy::Clients::kLoopback);
    return {Number(s.proxy->Port())};
  }
  if (what == "log") return {s.proxy ? s.proxy->Log() : ""};
  if (what == "static") {
    s.peer = std::make_unique<StaticServer>(LinuxPath(field(1)));
    return {Number(s.peer->Port())};
  }
  if (what == "squid") {
    s.peer = std::make_unique<Squid>();
    return {Number(s.peer->Port())};
  }
  if (what == "node") {
    s.peer = std::make_unique<NodeServer>(field(1));
    return {Number(s.peer->Port())};
  }
  if (what == "nginx") {
    auto nginx = std::make_unique<Nginx>(LinuxPath(field(1)), field(2), field(3), field(4));
    s.nginx = nginx.get();
    s.peer = std::move(nginx);
    return {Number(s.peer->Port())};
  }
  if (what == "full-listener") {
    s.full = std::make_unique<FullListener>(field(1) == "6");
    return {Number(s.full->Port())};
  }
  if (what == "accesslog") {
    return {s.nginx ? s.nginx->AccessLog(std::stoul(field(1))) : ""};
  }
  if (what == "ca") {
    s.ca = std::make_unique<TestCa>(field(1));
    return {s.ca->Made() ? s.ca->Certificate() : ""};
  }
  if (what == "issue") {
    if (!s.ca) return {};
    const TlsIdentity identity = s.ca->Issue(field(1), field(2), field(3),
                                             static_cast<Validity>(std::atoi(field(4).c_str())));
    if (identity.certificate.empty()) return {};
    return {identity.certificate.string(), identity.key.string()};
  }
  if (what == "scripted-tls") {
    std::vector<TlsReply> replies;
    // Replies come in pairs from field 3 on: a text, then its end as a number. With six fields,
    // fields 3 and 4 make one reply, and field 5, lacking a partner, is dropped.
    for (std::size_t i = 3; i + 1 < r.size(); i += 2)
      replies.push_back({r[i], static_cast<TlsEnd>(std::atoi(r[i + 1].c_str()))});
    s.scripted =
        std::make_unique<ScriptedTlsServer>(TlsIdentity{field(1), field(2)}, std::move(replies));
    // Port 0 tells the client that the server is not listening.
    return {Number(s.scripted->Listening() ? s.scripted->Port() : 0)};
  }
  if (what == "release" && s.scripted) {
    s.scripted->Release();
    return {};
  }
  if (what == "requests" && s.scripted) return s.scripted->Requests();
  if (what == "connections" && s.scripted) return {Number(s.scripted->Connections())};
  return {};
}

// Peers end with the thread that started them, which ends when its line closes.
void Serve(PeerSocket socket) {
  // Lives on this thread's stack, so every peer it holds is destroyed when Serve returns.
  Session session;
  std::string pending;
  for (;;) {
    std::vector<std::string> request;
    // Receives more bytes until pending holds a whole request.
    while (!DecodeMessage(pending, request)) {
      char chunk[65536];
      const long n = LoopbackListener::Receive(socket, chunk, sizeof chunk);
      // Zero or less means the other side closed or receiving failed, and either ends the session.
      if (n <= 0) {
        LoopbackListener::Close(socket);
        return;
      }
      pending.append(chunk, static_cast<std::size_t>(n));
    }
    const std::string answer =
        EncodeMessage(request.empty() ? std::vector<std::string>{} : Answer(session, request));
    if (!LoopbackListener::SendAll(socket, answer.data(), answer.size())) break;
  }
  LoopbackListener::Close(socket);
}

}  // namespace
}  // namespace setup::test

int main(int argc, char** argv) {
  using namespace setup::test;
  if (argc != 3) return 2;
  g_prefix = argv[1];
  LoopbackListener listener;
  { std::ofstream(std::string(argv[2]) + ".tmp") << listener.Port() << '\n'; }
  std::filesystem::rename(std::string(argv[2]) + ".tmp", argv[2]);
  // Each connection gets one detached thread. When Accept gives -1 the loop ends and main returns.
  for (PeerSocket socket; (socket = listener.Accept()) != -1;) std::thread(Serve, socket).detach();
  return 0;
}
