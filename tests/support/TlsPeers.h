// Peers for https tests, made at test time: a certificate authority of its own with
// the certificates it signs (by the openssl command), nginx serving a folder over TLS,
// and tinyproxy letting CONNECT through to one port.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include "support/LoopbackListener.h"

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
  // A server certificate for subjectAltNames such as "DNS:localhost,IP:127.0.0.1", or
  // with none when empty, and with commonName (else stem) as the subject's name; empty
  // paths when openssl failed.
  TlsIdentity Issue(const std::string& stem, const std::string& subjectAltNames,
                    const std::string& commonName = "") const;

 private:
  TempDir dir_;
  TlsIdentity ca_;
  bool made_ = false;
};

// Makes ca the only authority the client trusts (SSL_CERT_FILE, SSL_CERT_DIR) while it
// lives.
class TrustedCa {
 public:
  explicit TrustedCa(const TestCa& ca);
  ~TrustedCa();
  TrustedCa(const TrustedCa&) = delete;
  TrustedCa& operator=(const TrustedCa&) = delete;
};

// nginx on a free loopback port with TLS, serving root; Started() tells whether it
// listens. Requests are logged one a line: request line, then the Host, Accept,
// Accept-Encoding, User-Agent and Cookie headers, separated by "|". serverSettings are
// further lines for its server block.
class NginxTls {
 public:
  NginxTls(const std::filesystem::path& root, const TlsIdentity& identity,
           const std::string& serverSettings = "");
  bool Started() const { return started_; }
  int Port() const { return port_; }
  // nginx writes a request's line once it has answered, maybe after the client has
  // read the answer: waits up to ten seconds for at least lines lines.
  std::string AccessLog(std::size_t lines = 0) const;

 private:
  TempDir dir_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> process_;
  bool started_ = false;
};

// How a scripted TLS answer ends: the connection kept, or closed with TLS's closing
// notice, or closed bare (a TCP close without the notice, as a cut line looks).
enum class TlsEnd { KeepOpen, CloseNotify, BareClose };

struct TlsReply {
  std::string bytes;
  TlsEnd end = TlsEnd::KeepOpen;
};

// A TLS peer on 127.0.0.1 that answers each request with the next scripted reply. Each
// reply goes out with its end in a single write, and only from Release(), which a test
// calls while the client waits for the answer: the answer and the close then reach the
// client together, every time.
class ScriptedTlsServer {
 public:
  ScriptedTlsServer(const TlsIdentity& identity, std::vector<TlsReply> replies);
  ~ScriptedTlsServer();
  ScriptedTlsServer(const ScriptedTlsServer&) = delete;
  ScriptedTlsServer& operator=(const ScriptedTlsServer&) = delete;

  bool Listening() const { return context_ != nullptr && listener_.Listening(); }
  int Port() const { return listener_.Port(); }
  // When a request has arrived and its reply waits, sends the reply and returns once
  // it is out; returns at once otherwise.
  void Release();
  std::vector<std::string> Requests();
  int Connections();

 private:
  void Serve();
  void ServeConnection(int fd);

  std::vector<TlsReply> replies_;
  std::size_t next_ = 0;
  void* context_ = nullptr;  // SSL_CTX
  LoopbackListener listener_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool waiting_ = false;  // a reply is ready to go
  bool released_ = false;
  bool stopping_ = false;
  std::vector<std::string> requests_;
  int connections_ = 0;
  std::thread thread_;
};

}  // namespace setup::test
