// TLS peers on Windows: the authority and the scripted peer live on the peer host; the
// authority is trusted through the current user's root store, as an administrator or a
// company policy would put a root there.
#include <windows.h>
// After windows.h, which it needs.
#include <wincrypt.h>

#include <cstdlib>
#include <stdexcept>

#include "platform/base/SystemLibrary_win.h"
#include "support/PeerLink.h"
#include "support/TlsPeers.h"

namespace setup::test {
namespace {

// crypt32 is taken at run time as the client takes it, so that a test program's imports
// show what the client brings: Windows' known DLLs only.
template <typename Function>
Function Crypt32(const char* name) {
  const auto function = SystemFunction<Function>(L"crypt32.dll", name);
  if (!function) throw std::runtime_error(std::string("crypt32 has no ") + name);
  return function;
}

std::string DerFromPem(const std::string& pem) {
  const auto decode = Crypt32<decltype(&CryptStringToBinaryA)>("CryptStringToBinaryA");
  DWORD size = 0;
  if (!decode(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr, &size,
              nullptr, nullptr))
    return "";
  std::string der(size, '\0');
  if (!decode(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
              reinterpret_cast<BYTE*>(der.data()), &size, nullptr, nullptr))
    return "";
  der.resize(size);
  return der;
}

// The current user's root store, open while it lives.
class RootStore {
 public:
  RootStore() {
    handle_ = Crypt32<decltype(&CertOpenStore)>("CertOpenStore")(
        CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    if (handle_ == nullptr) throw std::runtime_error("cannot open the current user's root store");
  }
  ~RootStore() { Crypt32<decltype(&CertCloseStore)>("CertCloseStore")(handle_, 0); }
  RootStore(const RootStore&) = delete;
  RootStore& operator=(const RootStore&) = delete;
  HCERTSTORE Handle() const { return handle_; }

 private:
  HCERTSTORE handle_ = nullptr;
};

}  // namespace

// Each authority gets a name of its own: the chain engine finds an issuer by name, and
// one left in the store by a test that was killed would otherwise be taken for it.
TestCa::TestCa(const std::string& name) : runner_(std::make_unique<PeerRunner>()) {
  static int made = 0;
  const std::string unique = name + " " + std::to_string(GetCurrentProcessId()) + "." +
                             std::to_string(GetTickCount64()) + "." + std::to_string(++made);
  const auto answer = runner_->link.Ask({"ca", unique});
  made_ = answer.size() == 1 && !answer[0].empty();
  if (made_) certificate_ = answer[0];
}

TestCa::~TestCa() = default;

TlsIdentity TestCa::Issue(const std::string& stem, const std::string& subjectAltNames,
                          const std::string& commonName, Validity validity) const {
  const auto answer = runner_->link.Ask(
      {"issue", stem, subjectAltNames, commonName, std::to_string(static_cast<int>(validity))});
  if (answer.size() != 2) return {};
  return {answer[0], answer[1]};
}

TrustedCa::TrustedCa(const TestCa& ca) : der_(DerFromPem(ca.Certificate())) {
  if (der_.empty()) throw std::runtime_error("the test's authority cannot be read");
  const RootStore store;
  if (!Crypt32<decltype(&CertAddEncodedCertificateToStore)>("CertAddEncodedCertificateToStore")(
          store.Handle(), X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der_.data()),
          static_cast<DWORD>(der_.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr))
    throw std::runtime_error("the test's authority cannot be trusted");
}

// The authority leaves the store with the test, so that the next one starts from
// Windows' own roots.
TrustedCa::~TrustedCa() {
  const RootStore store;
  const auto create =
      Crypt32<decltype(&CertCreateCertificateContext)>("CertCreateCertificateContext");
  const auto find = Crypt32<decltype(&CertFindCertificateInStore)>("CertFindCertificateInStore");
  const auto remove =
      Crypt32<decltype(&CertDeleteCertificateFromStore)>("CertDeleteCertificateFromStore");
  const auto release = Crypt32<decltype(&CertFreeCertificateContext)>("CertFreeCertificateContext");
  PCCERT_CONTEXT ours = create(X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der_.data()),
                               static_cast<DWORD>(der_.size()));
  if (ours == nullptr) return;
  // Deleting frees the context found.
  if (PCCERT_CONTEXT found =
          find(store.Handle(), X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, ours, nullptr))
    remove(found);
  release(ours);
}

class ScriptedTlsServer::Impl {
 public:
  PeerLink link;
  int port = 0;
};

ScriptedTlsServer::ScriptedTlsServer(const TlsIdentity& identity, std::vector<TlsReply> replies)
    : impl_(std::make_unique<Impl>()) {
  std::vector<std::string> request{"scripted-tls", identity.certificate.string(),
                                   identity.key.string()};
  for (const TlsReply& reply : replies) {
    request.push_back(reply.bytes);
    request.push_back(std::to_string(static_cast<int>(reply.end)));
  }
  impl_->port = impl_->link.AskNumber(request);
}

ScriptedTlsServer::~ScriptedTlsServer() = default;

bool ScriptedTlsServer::Listening() const {
  return impl_->port != 0;
}

int ScriptedTlsServer::Port() const {
  return impl_->port;
}

void ScriptedTlsServer::Release() {
  impl_->link.Ask({"release"});
}

std::vector<std::string> ScriptedTlsServer::Requests() {
  return impl_->link.Ask({"requests"});
}

int ScriptedTlsServer::Connections() {
  return impl_->link.AskNumber({"connections"});
}

}  // namespace setup::test
