/*
 * Starts each scripted peer in its own temporary folder, dir_. tinyproxy, squid and nginx take
 * their port only from a configuration file, so StartOnFreePort rewrites that file for each port
 * it tries. The Python static server and the Node server pick their own port and write it to a
 * file, which WaitForPortFile reads. Each constructor sets started_ from whether a port was
 * reached.
 */
#include "support/Peers.h"

#include <sys/stat.h>

namespace setup::test {
namespace {

// Starts tinyproxy with its files in dir, letting 127.0.0.1 through, with further
// settings lines; sets port; nullptr when it never listened. tinyproxy takes its port
// from its configuration only.
std::unique_ptr<ChildProcess> StartTinyproxy(const TempDir& dir, const std::string& settings,
                                             int& port) {
  // The lambda captures by reference, but StartOnFreePort calls it only before returning, so dir
  // and settings are still alive.
  return StartOnFreePort(
      [&](int tried) {
        // The configuration is rewritten on every attempt, so its Port line always matches the
        // port being tried.
        WriteFile(dir / "tinyproxy.conf",
                  "Port " + std::to_string(tried) +
                      "\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 30\nMaxClients 4\n"
                      "LogLevel Info\nPidFile \"" +
                      (dir / "pid").string() + "\"\n" + settings);
        // -d keeps tinyproxy in the foreground, so the ChildProcess is the proxy itself.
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
  // The extra line is appended after the fixed settings.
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
  // If no port was written in time, WaitForPortFile gives 0, so started_ is false while process_
  // still holds the process.
  port_ = process_->WaitForPortFile(portFile);
  started_ = port_ != 0;
}

Squid::Squid() {
  const std::string work = dir_.Path().string();
  // squid drops to its own user when started by root: its files must be its to write.
  ::chmod(work.c_str(), 0777);
  process_ = StartOnFreePort(
      [&](int tried) {
        WriteFile(dir_ / "squid.conf",
                  "http_port 127.0.0.1:" + std::to_string(tried) + "\npid_filename " + work +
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
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{"squid", "-N", "-f", (dir_ / "squid.conf").string()},
            (dir_ / "log").string());
      },
      port_);
  started_ = process_ != nullptr;
}

Nginx::Nginx(const std::filesystem::path& root, const std::string& serverSettings) {
  // nginx's workers drop to an unprivileged user when started by root: every folder up
  // to the files they serve must let them through.
  for (std::filesystem::path path = root; path.has_relative_path(); path = path.parent_path()) {
    struct stat info {};
    // A folder that cannot be stat'ed is left as it is.
    if (::stat(path.c_str(), &info) == 0) ::chmod(path.c_str(), info.st_mode | 0005);
  }
  const std::string work = dir_.Path().string();
  process_ = StartOnFreePort(
      [&](int port) {
        // Every temporary path and log points into work, so nginx needs none of its default
        // folders. serverSettings goes inside the server block.
        WriteFile(dir_ / "nginx.conf",
                  "daemon off;\nworker_processes 1;\npid " + work + "/nginx.pid;\nerror_log " +
                      work +
                      "/error.log;\nevents { worker_connections 64; }\nhttp {\n"
                      "  access_log off;\n  client_body_temp_path " +
                      work + "/body;\n  proxy_temp_path " + work + "/proxy;\n  fastcgi_temp_path " +
                      work + "/fastcgi;\n  uwsgi_temp_path " + work + "/uwsgi;\n  scgi_temp_path " +
                      work + "/scgi;\n  server {\n    listen 127.0.0.1:" + std::to_string(port) +
                      ";\n    root " + root.string() + ";\n" + serverSettings + "  }\n}\n");
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{"nginx", "-p", work, "-e", work + "/error.log", "-c",
                                     work + "/nginx.conf"},
            (dir_ / "log").string());
      },
      port_);
  started_ = process_ != nullptr;
}

NodeServer::NodeServer(const std::string& handler) {
  const std::string portFile = (dir_ / "port").string();
  // listen(0) lets the system choose the port. The number is written to a .tmp file and then
  // renamed, so a reader never sees a half-written number.
  WriteFile(dir_ / "server.js",
            "const http = require('http');\nconst fs = require('fs');\n"
            "const server = http.createServer((request, response) => {\n" +
                handler +
                "\n});\nserver.listen(0, '127.0.0.1', () => {\n"
                "  fs.writeFileSync(process.argv[2] + '.tmp', String(server.address().port));\n"
                "  fs.renameSync(process.argv[2] + '.tmp', process.argv[2]);\n});\n");
  process_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"node", (dir_ / "server.js").string(), portFile},
      (dir_ / "log").string());
  // As with the static server, a port of 0 means the server never reported one in time.
  port_ = process_->WaitForPortFile(portFile);
  started_ = port_ != 0;
}

}  // namespace setup::test
