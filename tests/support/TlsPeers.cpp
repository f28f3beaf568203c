#include "support/TlsPeers.h"

#include "support/Peers.h"

#include <sys/stat.h>

namespace setup::test {
namespace {

// nginx's workers drop to an unprivileged user when started by root: every folder up
// to the files they serve must let them through.
void OpenToWorkers(std::filesystem::path path) {
  for (; path.has_relative_path(); path = path.parent_path()) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) ::chmod(path.c_str(), info.st_mode | 0005);
  }
}

}  // namespace

TestCa::TestCa(const std::string& name) : ca_{dir_ / "ca.pem", dir_ / "ca.key"} {
  made_ = RunCommand({"openssl",
                      "req",
                      "-x509",
                      "-newkey",
                      "ec",
                      "-pkeyopt",
                      "ec_paramgen_curve:prime256v1",
                      "-nodes",
                      "-days",
                      "2",
                      "-subj",
                      "/CN=" + name,
                      "-addext",
                      "basicConstraints=critical,CA:TRUE",
                      "-addext",
                      "keyUsage=critical,keyCertSign,cRLSign",
                      "-keyout",
                      ca_.key.string(),
                      "-out",
                      ca_.certificate.string()}) == 0;
}

TlsIdentity TestCa::Issue(const std::string& stem, const std::string& subjectAltNames) const {
  const TlsIdentity identity{dir_ / (stem + ".pem"), dir_ / (stem + ".key")};
  const auto request = dir_ / (stem + ".csr");
  const auto extensions = dir_ / (stem + ".ext");
  WriteFile(extensions,
            "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\n"
            "extendedKeyUsage=serverAuth\nsubjectAltName=" +
                subjectAltNames + "\n");
  const bool made = made_ &&
                    RunCommand({"openssl", "req", "-new", "-newkey", "ec", "-pkeyopt",
                                "ec_paramgen_curve:prime256v1", "-nodes", "-subj", "/CN=" + stem,
                                "-keyout", identity.key.string(), "-out", request.string()}) == 0 &&
                    RunCommand({"openssl", "x509", "-req", "-in", request.string(), "-CA",
                                ca_.certificate.string(), "-CAkey", ca_.key.string(),
                                "-CAcreateserial", "-days", "2", "-extfile", extensions.string(),
                                "-out", identity.certificate.string()}) == 0;
  return made ? identity : TlsIdentity{};
}

// nginx and tinyproxy take their ports from their configurations only.
NginxTls::NginxTls(const std::filesystem::path& root, const TlsIdentity& identity) {
  OpenToWorkers(root);
  const std::string work = dir_.Path().string();
  process_ = StartOnFreePort(
      [&](int port) {
        WriteFile(dir_ / "nginx.conf",
                  "daemon off;\nworker_processes 1;\npid " + work + "/nginx.pid;\nerror_log " +
                      work +
                      "/error.log;\nevents { worker_connections 64; }\nhttp {\n"
                      "  log_format fields '$request|$http_host|$http_accept|"
                      "$http_accept_encoding|$http_user_agent|$http_cookie';\n"
                      "  access_log " +
                      work + "/access.log fields;\n  sendfile on;\n  client_body_temp_path " +
                      work + "/body;\n  proxy_temp_path " + work + "/proxy;\n  fastcgi_temp_path " +
                      work + "/fastcgi;\n  uwsgi_temp_path " + work + "/uwsgi;\n  scgi_temp_path " +
                      work + "/scgi;\n  server {\n    listen 127.0.0.1:" + std::to_string(port) +
                      " ssl;\n    ssl_certificate " + identity.certificate.string() +
                      ";\n    ssl_certificate_key " + identity.key.string() + ";\n    root " +
                      root.string() + ";\n  }\n}\n");
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{"nginx", "-p", work, "-e", work + "/error.log", "-c",
                                     work + "/nginx.conf"},
            (dir_ / "log").string());
      },
      port_);
  started_ = process_ != nullptr;
}

std::string NginxTls::AccessLog() const {
  return std::filesystem::exists(dir_ / "access.log") ? ReadFile(dir_ / "access.log") : "";
}

}  // namespace setup::test
