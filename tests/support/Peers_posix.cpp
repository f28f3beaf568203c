// Peers as child processes of the test, each with a folder of its own.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "support/ChildProcess.h"
#include "support/PeerRunner_posix.h"
#include "support/Peers.h"
#include "support/TempDir.h"

namespace setup::test {

// Each peer gets a runner of its own, and so a TempDir folder of its own for configuration, logs
// and port files; the derived constructors write into runner_->dir before they start anything.
Peer::Peer() : runner_(std::make_unique<PeerRunner>()) {}
Peer::~Peer() = default;

bool HavePeerProgram(const std::string& name) {
  return HaveProgram(name);
}

namespace {

// Workers of nginx and squid drop to an unprivileged user when started by root: every
// folder up to the files they use must let them through.
void OpenToWorkers(std::filesystem::path path, mode_t mode) {
  // Walks from path up through each parent while a relative part remains: for /tmp/a/b it changes
  // /tmp/a/b, /tmp/a and /tmp, then stops at "/"; for a relative "a/b" it changes "a/b" and "a".
  for (; path.has_relative_path(); path = path.parent_path()) {
    struct stat info {};
    // Bits are only added to the mode already there, never removed; a path that cannot be stat'ed
    // is skipped, and a failing chmod is ignored.
    if (::stat(path.c_str(), &info) == 0) ::chmod(path.c_str(), info.st_mode | mode);
  }
}

// Starts a peer that takes its port from its configuration only: configure(port)
// writes that configuration and returns its command line. Sets port; no process when
// it never listened.
void StartConfigured(PeerRunner& runner, int& port,
                     const std::function<std::vector<std::string>(int port)>& configure) {
  // The factory gets each port that StartOnFreePort tries; every attempt rewrites the
  // configuration for that port and starts a fresh child whose output goes to the folder's "log"
  // file.
  runner.process = StartOnFreePort(
      [&](int tried) {
        return std::make_unique<ChildProcess>(configure(tried), (runner.dir / "log").string());
      },
      port);
  // With no process, port goes back to 0 so that Started() reports false whatever port was last
  // tried.
  if (!runner.process) port = 0;
}

}  // namespace

TinyProxy::TinyProxy(int connectPort, Clients clients) {
  // dir and allowed are captured by reference, which holds because StartConfigured runs the lambda
  // before this constructor returns.
  const TempDir& dir = runner_->dir;
  // An address of the documentation range stands for clients elsewhere.
  const std::string allowed = clients == Clients::kLoopback ? "127.0.0.1" : "192.0.2.1";
  StartConfigured(*runner_, port_, [&](int port) {
    WriteFile(dir / "tinyproxy.conf",
              "Port " + std::to_string(port) + "\nListen 127.0.0.1\nAllow " + allowed +
                  "\nTimeout 30\nMaxClients 4\n"
                  "LogLevel Info\nPidFile \"" +
                  (dir / "pid").string() + "\"\n" +
                  (connectPort != 0 ? "ConnectPort " + std::to_string(connectPort) + "\n" : ""));
    return std::vector<std::string>{"tinyproxy", "-d", "-c", (dir / "tinyproxy.conf").string()};
  });
}

// Returns whatever the child has written to the folder's "log" so far; ReadFile throws if that
// file is missing.
std::string TinyProxy::Log() const {
  return ReadFile(runner_->dir / "log");
}

StaticServer::StaticServer(const std::filesystem::path& root, const std::string& logFile) {
  const std::string portFile = (runner_->dir / "port").string();
  // The port is not chosen here: static-server.py gets the root and the path of a port file, and
  // the port it reports there is read back.
  runner_->process = std::make_unique<ChildProcess>(
      std::vector<std::string>{"python3", SETUP_SOURCE_DIR "/tests/support/static-server.py",
                               root.string(), portFile},
      logFile);
  // Started() is true only once this has set port_ to a nonzero value.
  port_ = runner_->process->WaitForPortFile(portFile);
}

Squid::Squid() {
  // work is pasted into every path of squid.conf, so the pid, the logs and any core dump all stay
  // inside the peer's folder.
  const std::string work = runner_->dir.Path().string();
  // squid drops to its own user when started by root: its files must be its to write.
  ::chmod(work.c_str(), 0777);
  // The rules let CONNECT through to 443 only, refuse any port outside Safe_ports (everything
  // below 1025 except the listed ones), allow localhost and deny everything else; "cache deny all"
  // keeps responses out of the cache.
  StartConfigured(*runner_, port_, [&](int port) {
    WriteFile(runner_->dir / "squid.conf",
              "http_port 127.0.0.1:" + std::to_string(port) + "\npid_filename " + work +
                  "/squid.pid\ncache_log " + work + "/cache.log\naccess_log " + work +
                  "/access.log\ncoredump_dir " + work +
                  "\ncache deny all\nshutdown_lifetime 0 seconds\n"
                  "acl SSL_ports port 443\n"
                  "acl Safe_ports port 80 21 443 70 210 1025-65535 280 488 591 777\n"
                  "acl CONNECT method CONNECT\n"
                  "http_access deny !Safe_ports\n"
                  "http_access deny CONNECT !SSL_ports\n"
                  "http_access allow localhost\n"
                  "http_access deny all\n");
    return std::vector<std::string>{"squid", "-N", "-f", (runner_->dir / "squid.conf").string()};
  });
}

Nginx::Nginx(const std::filesystem::path& root, const std::string& serverSettings,
             const std::filesystem::path& certificate, const std::filesystem::path& key) {
  // Adds read and search for others (0005) on root and each of its parents, so that workers
  // running as another user can reach the files they serve.
  OpenToWorkers(root, 0005);
  const std::string work = runner_->dir.Path().string();
  const std::string tls = certificate.empty()
                              ? ""
                              : " ssl;\n    ssl_certificate " + certificate.string() +
                                    ";\n    ssl_certificate_key " + key.string();
  // The log_format writes the request line and five request headers joined by "|", and every
  // temporary path points into work, so nginx writes nothing outside the peer's folder.
  StartConfigured(*runner_, port_, [&](int port) {
    WriteFile(runner_->dir / "nginx.conf",
              "daemon off;\nworker_processes 1;\npid " + work + "/nginx.pid;\nerror_log " + work +
                  "/error.log;\nevents { worker_connections 64; }\nhttp {\n"
                  "  log_format fields '$request|$http_host|$http_accept|"
                  "$http_accept_encoding|$http_user_agent|$http_cookie';\n"
                  "  access_log " +
                  work + "/access.log fields;\n  sendfile on;\n  client_body_temp_path " + work +
                  "/body;\n  proxy_temp_path " + work + "/proxy;\n  fastcgi_temp_path " + work +
                  "/fastcgi;\n  uwsgi_temp_path " + work + "/uwsgi;\n  scgi_temp_path " + work +
                  "/scgi;\n  server {\n    listen 127.0.0.1:" + std::to_string(port) + tls +
                  ";\n    root " + root.string() + ";\n" + serverSettings + "  }\n}\n");
    // -p and -e point the prefix and the error log at work, so messages written before nginx.conf
    // is read land in the folder as well.
    return std::vector<std::string>{
        "nginx", "-p", work, "-e", work + "/error.log", "-c", work + "/nginx.conf"};
  });
}

std::string Nginx::AccessLog(std::size_t lines) const {
  const auto file = runner_->dir / "access.log";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    // The file does not exist until nginx logs its first request; that case reads as empty instead
    // of letting ReadFile throw.
    const std::string log = std::filesystem::exists(file) ? ReadFile(file) : "";
    // Only lines ended by a newline count, so a half-written last line does not end the wait.
    const auto complete = static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
    if (complete >= lines || std::chrono::steady_clock::now() > until) return log;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

NodeServer::NodeServer(const std::string& handler) {
  const std::string portFile = (runner_->dir / "port").string();
  // handler is pasted as the body of createServer's callback, so it sees request and response.
  // Listening on port 0 lets the system pick a free port, and writing it to a ".tmp" file and then
  // renaming it means a reader of the port file never sees a partial number.
  WriteFile(runner_->dir / "server.js",
            "const http = require('http');\nconst fs = require('fs');\n"
            "const server = http.createServer((request, response) => {\n" +
                handler +
                "\n});\nserver.listen(0, '127.0.0.1', () => {\n"
                "  fs.writeFileSync(process.argv[2] + '.tmp', String(server.address().port));\n"
                "  fs.renameSync(process.argv[2] + '.tmp', process.argv[2]);\n});\n");
  runner_->process = std::make_unique<ChildProcess>(
      std::vector<std::string>{"node", (runner_->dir / "server.js").string(), portFile},
      (runner_->dir / "log").string());
  port_ = runner_->process->WaitForPortFile(portFile);
}

}  // namespace setup::test
