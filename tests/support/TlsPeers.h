// Peers for https tests, made at test time: a certificate authority of its own with
// the certificates it signs (by the openssl command), trusted by the client while a
// test needs it, nginx serving a folder over TLS, and a scripted TLS peer.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/Peers.h"

namespace setup::test {

// A key and a certificate, as files (on Windows: files on the peer host's side, which
// only it reads).
struct TlsIdentity {
  std::filesystem::path certificate;
  std::filesystem::path key;
};

enum class Validity { Current, Expired };

class TestCa {
 public:
  explicit TestCa(const std::string& name = "Setup test CA");
  ~TestCa();
  TestCa(const TestCa&) = delete;
  TestCa& operator=(const TestCa&) = delete;
  bool Made() const { return made_; }
  // The CA's certificate, PEM, and where it lies (on the peer host's side on Windows).
  const std::string& Certificate() const { return certificate_; }
  const std::filesystem::path& CertificateFile() const { return certificateFile_; }
  // A server certificate for subjectAltNames such as "DNS:localhost,IP:127.0.0.1", or
  // with none when empty, and with commonName (else stem) as the subject's name; empty
  // paths when openssl failed. An expired one was valid for January 2020.
  TlsIdentity Issue(const std::string& stem, const std::string& subjectAltNames,
                    const std::string& commonName = "",
                    Validity validity = Validity::Current) const;

 private:
  std::unique_ptr<PeerRunner> runner_;
  std::string certificate_;
  std::filesystem::path certificateFile_;
  bool made_ = false;
};

// Makes ca an authority the client trusts while it lives: on Linux the only one
// (SSL_CERT_FILE, SSL_CERT_DIR), on Windows one more in the current user's root store.
class TrustedCa {
 public:
  explicit TrustedCa(const TestCa& ca);
  ~TrustedCa();
  TrustedCa(const TrustedCa&) = delete;
  TrustedCa& operator=(const TrustedCa&) = delete;

 private:
  std::string der_;  // Windows: the certificate as the store holds it, to take it out again
};

// nginx on a free loopback port with TLS, serving root.
class NginxTls : public Nginx {
 public:
  NginxTls(const std::filesystem::path& root, const TlsIdentity& identity,
           const std::string& serverSettings = "")
      : Nginx(root, serverSettings, identity.certificate, identity.key) {}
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

  bool Listening() const;
  int Port() const;
  // When a request has arrived and its reply waits, sends the reply and returns once
  // it is out; returns at once otherwise.
  void Release();
  std::vector<std::string> Requests();
  int Connections();

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace setup::test
