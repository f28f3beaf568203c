// Peers for https tests, made at test time: a certificate authority of its own with
// the certificates it signs (by the openssl command), nginx serving a folder over TLS,
// and tinyproxy letting CONNECT through to one port.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace setup::test {

// A key and a certificate, as files.
struct TlsIdentity {
  std::filesystem::path certificate;
  std::filesystem::path key;
};

class TestCa {
 public:
  explicit TestCa(const std::string& name = "Setup test CA");
  bool Made() const { return made_; }
  // The CA's certificate: what SSL_CERT_FILE names to trust it.
  const std::filesystem::path& CertificateFile() const { return ca_.certificate; }
  // A server certificate for subjectAltNames such as "DNS:localhost,IP:127.0.0.1";
  // empty paths when openssl failed.
  TlsIdentity Issue(const std::string& stem, const std::string& subjectAltNames) const;

 private:
  TempDir dir_;
  TlsIdentity ca_;
  bool made_ = false;
};

// nginx on a free loopback port with TLS, serving root; Started() tells whether it
// listens. Requests are logged one a line: request line, then the Host, Accept,
// Accept-Encoding, User-Agent and Cookie headers, separated by "|".
class NginxTls {
 public:
  NginxTls(const std::filesystem::path& root, const TlsIdentity& identity);
  bool Started() const { return started_; }
  int Port() const { return port_; }
  std::string AccessLog() const;

 private:
  TempDir dir_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> process_;
  bool started_ = false;
};

}  // namespace setup::test
