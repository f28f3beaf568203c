// Real peers that nobody here wrote, started on loopback for a test and stopped with
// it: a forward proxy and a static web server.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace setup::test {

// tinyproxy, letting 127.0.0.1 through; Started() tells whether it listens. Given a
// port, it tunnels CONNECT to that port only.
class TinyProxy {
 public:
  TinyProxy();
  explicit TinyProxy(int connectPort);
  bool Started() const { return started_; }
  int Port() const { return port_; }
  std::string Log() const;

 private:
  TempDir dir_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> process_;
  bool started_ = false;
};

// python3's http.server serving a folder; Started() tells whether it listens.
class StaticServer {
 public:
  explicit StaticServer(const std::filesystem::path& root,
                        const std::string& logFile = "/dev/null");
  bool Started() const { return started_; }
  int Port() const { return port_; }

 private:
  TempDir dir_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> process_;
  bool started_ = false;
};

// squid in its default access rules (CONNECT to port 443 only, other ports below 1025
// refused), letting 127.0.0.1 through and caching nothing; Started() tells whether it
// listens.
class Squid {
 public:
  Squid();
  bool Started() const { return started_; }
  int Port() const { return port_; }

 private:
  TempDir dir_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> process_;
  bool started_ = false;
};

// nginx serving root over plain HTTP on a free loopback port; serverSettings are
// further lines for its server block.
class Nginx {
 public:
  explicit Nginx(const std::filesystem::path& root, const std::string& serverSettings = "");
  bool Started() const { return started_; }
  int Port() const { return port_; }

 private:
  TempDir dir_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> process_;
  bool started_ = false;
};

// A Node.js server on a free loopback port running handler, the body of a
// function (request, response) of Node's http module.
class NodeServer {
 public:
  explicit NodeServer(const std::string& handler);
  bool Started() const { return started_; }
  int Port() const { return port_; }

 private:
  TempDir dir_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> process_;
  bool started_ = false;
};

}  // namespace setup::test
