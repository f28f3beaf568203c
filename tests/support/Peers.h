// Real peers that nobody here wrote, started on loopback for a test and stopped with
// it: a forward proxy, static web servers, a proxy with its default rules, Node.js.
// Linux starts them as child processes; a Windows test program under Wine, which cannot
// run Linux programs, has them started on the Linux side by the peer host that its
// wrapper script runs (tests/windows/peer-host.sh).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace setup::test {

// What keeps a peer running: its folder and process on Linux, on Windows its line to
// the peer host.
struct PeerRunner;

// What every started peer offers: whether it listens, and where.
class Peer {
 public:
  virtual ~Peer();
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  bool Started() const { return port_ != 0; }
  int Port() const { return port_; }

 protected:
  Peer();
  std::unique_ptr<PeerRunner> runner_;
  int port_ = 0;
};

// tinyproxy, letting 127.0.0.1 through, or no client at all. Given a port, it tunnels
// CONNECT to that port only.
class TinyProxy : public Peer {
 public:
  enum class Clients { kLoopback, kNone };
  TinyProxy() : TinyProxy(0) {}
  explicit TinyProxy(int connectPort, Clients clients = Clients::kLoopback);
  std::string Log() const;
};

// python3's http.server serving a folder.
class StaticServer : public Peer {
 public:
  explicit StaticServer(const std::filesystem::path& root,
                        const std::string& logFile = "/dev/null");
};

// squid in its default access rules (CONNECT to port 443 only, other ports below 1025
// refused), letting 127.0.0.1 through and caching nothing.
class Squid : public Peer {
 public:
  Squid();
};

// nginx serving root on a free loopback port, over plain HTTP unless given a
// certificate and key (PEM files); serverSettings are further lines for its server
// block. Requests are logged one a line: request line, then the Host, Accept,
// Accept-Encoding, User-Agent and Cookie headers, separated by "|".
class Nginx : public Peer {
 public:
  explicit Nginx(const std::filesystem::path& root, const std::string& serverSettings = "",
                 const std::filesystem::path& certificate = {},
                 const std::filesystem::path& key = {});
  // nginx writes a request's line once it has answered, maybe after the client has
  // read the answer: waits up to thirty seconds for at least lines lines.
  std::string AccessLog(std::size_t lines = 0) const;
};

// A Node.js server on a free loopback port running handler, the body of a
// function (request, response) of Node's http module.
class NodeServer : public Peer {
 public:
  explicit NodeServer(const std::string& handler);
};

// Whether a peer program is at hand: on PATH here, or on the peer host's.
bool HavePeerProgram(const std::string& name);

}  // namespace setup::test
