// The TLS seam through SChannel: SSPI sets up and runs the session, and the server's
// certificate is judged by Windows' own chain engine against the certificate store
// (company roots, roots distrusted by policy), the SSL policy and the host name.
// secur32.dll and crypt32.dll are not among Windows' known DLLs: their functions are
// taken from System32 at run time.
#define SECURITY_WIN32
// SCH_CREDENTIALS and its TLS parameters.
#define SCHANNEL_USE_BLACKLISTS
#include <windows.h>
// After windows.h, which they need; UNICODE_STRING before the TLS parameters that use it.
#include <subauth.h>
// After subauth.h.
#include <schannel.h>
#include <security.h>
#include <wincrypt.h>

#include <algorithm>
#include <boost/asio/error.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/write.hpp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/base/Exception.h"
#include "platform/base/SysUtils.h"
#include "platform/base/SystemLibrary.h"
#include "platform/base/Translate.h"
#include "platform/base/WideText.h"
#include "platform/http/AnswerErrors.h"
#include "platform/http/HttpUrl.h"
#include "platform/http/SchannelCredentials_win.h"
#include "platform/http/TlsChannel.h"

namespace setup {
namespace {

using boost::system::error_code;

// The number as Windows shows its status codes: 0x and eight hex digits.
std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// Both categories are final and never destroyed through their base: Boost's base keeps
// its destructor non-virtual on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// SSPI's failures, worded by the system.
class SecurityCategory final : public boost::system::error_category {
 public:
  const char* name() const noexcept override { return "schannel"; }
  std::string message(int value) const override {
    // Without its full stop: the reason goes into a sentence of ours.
    std::string result = SystemMessage(static_cast<std::uint32_t>(value));
    while (!result.empty() && (result.back() == '.' || result.back() == ' ')) result.pop_back();
    if (result.empty()) result = Hex(static_cast<unsigned>(value));
    return result;
  }
};

// A close without TLS's closing notice.
class TruncatedCategory final : public boost::system::error_category {
 public:
  const char* name() const noexcept override { return "tls"; }
  std::string message(int) const override { return "stream truncated"; }
};
#pragma GCC diagnostic pop

const SecurityCategory& SecurityErrors() {
  static const SecurityCategory category;
  return category;
}

error_code SecurityError(SECURITY_STATUS status) {
  return {static_cast<int>(status), SecurityErrors()};
}

// SSPI's functions from secur32.dll, and the chain engine's from crypt32.dll.
struct Api {
  PSecurityFunctionTableW sspi = nullptr;
  decltype(&CertGetCertificateChain) getChain = nullptr;
  decltype(&CertVerifyCertificateChainPolicy) verifyPolicy = nullptr;
  decltype(&CertFreeCertificateChain) freeChain = nullptr;
  decltype(&CertFreeCertificateContext) freeCertificate = nullptr;
  decltype(&CertFindExtension) findExtension = nullptr;
  decltype(&CryptDecodeObjectEx) decode = nullptr;

  bool Complete() const {
    return sspi && getChain && verifyPolicy && freeChain && freeCertificate && findExtension &&
           decode;
  }
};

const Api& Functions() {
  static const Api api = [] {
    Api loaded;
    if (const auto init = SystemFunction<decltype(&InitSecurityInterfaceW)>(
            L"secur32.dll", "InitSecurityInterfaceW")) {
      loaded.sspi = init();
    }
    const wchar_t* crypt = L"crypt32.dll";
    loaded.getChain =
        SystemFunction<decltype(&CertGetCertificateChain)>(crypt, "CertGetCertificateChain");
    loaded.verifyPolicy = SystemFunction<decltype(&CertVerifyCertificateChainPolicy)>(
        crypt, "CertVerifyCertificateChainPolicy");
    loaded.freeChain =
        SystemFunction<decltype(&CertFreeCertificateChain)>(crypt, "CertFreeCertificateChain");
    loaded.freeCertificate =
        SystemFunction<decltype(&CertFreeCertificateContext)>(crypt, "CertFreeCertificateContext");
    loaded.findExtension = SystemFunction<decltype(&CertFindExtension)>(crypt, "CertFindExtension");
    loaded.decode = SystemFunction<decltype(&CryptDecodeObjectEx)>(crypt, "CryptDecodeObjectEx");
    return loaded;
  }();
  return api;
}

constexpr char kAlertRecord = 0x15;
constexpr char kHandshakeRecord = 0x16;

bool HasData(const SecBuffer* buffers, int count) {
  for (int i = 0; i < count; ++i) {
    if (buffers[i].BufferType == SECBUFFER_DATA && buffers[i].cbBuffer > 0) return true;
  }
  return false;
}

// True when what the server answered the client's hello with says it speaks only a TLS
// older than 1.2: a server hello of an older version, or the alert that no version is
// shared. SChannel's own code for that differs between systems.
bool OldProtocol(const char* received, std::size_t size) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(received[i]); };
  if (size >= 11 && received[0] == kHandshakeRecord && byte(5) == 2) {
    return (byte(9) << 8 | byte(10)) < 0x0303;
  }
  constexpr unsigned char kProtocolVersion = 70;
  return size >= 7 && received[0] == kAlertRecord && byte(6) == kProtocolVersion;
}

[[noreturn]] void RaiseSetupFailure(const error_code& ec) {
  throw EIdException(Format(_(N_("The secure connection to the server failed: %s")), ec.message()));
}

[[noreturn]] void RaiseUntrusted(const char* reason) {
  throw EIdException(Format(_(N_("The server's certificate is not trusted: %s")), _(reason)));
}

// The chain engine's verdict on the chain, put into words; the first problem found
// in the order a user can act on.
struct ChainProblem {
  DWORD bits;
  const char* reason;
};

constexpr ChainProblem kChainProblems[] = {
    {CERT_TRUST_IS_REVOKED, N_("it has been revoked")},
    {CERT_TRUST_IS_EXPLICIT_DISTRUST, N_("this computer is set to distrust it")},
    {CERT_TRUST_IS_NOT_TIME_VALID, N_("it has expired or is not yet valid")},
    {CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN,
     N_("it was not issued by an authority this computer trusts")},
    {CERT_TRUST_IS_NOT_SIGNATURE_VALID, N_("its signature is not valid")},
    {CERT_TRUST_IS_NOT_VALID_FOR_USAGE, N_("it is not meant for a server")},
    {CERT_TRUST_IS_CYCLIC, N_("it was not issued by an authority this computer trusts")},
};

struct PolicyProblem {
  LONG status;
  const char* reason;
};

constexpr PolicyProblem kPolicyProblems[] = {
    {CERT_E_EXPIRED, N_("it has expired or is not yet valid")},
    {CERT_E_UNTRUSTEDROOT, N_("it was not issued by an authority this computer trusts")},
    {CERT_E_CHAINING, N_("it was not issued by an authority this computer trusts")},
    {CRYPT_E_REVOKED, N_("it has been revoked")},
    {CERT_E_WRONG_USAGE, N_("it is not meant for a server")},
    {TRUST_E_CERT_SIGNATURE, N_("its signature is not valid")},
};

// The server's certificate as Windows judges it for host: a clean chain to a root in
// the store, and the SSL policy for a server of that name. Both are asked: Wine's SSL
// policy alone passes a chain that ends at an unknown root.
// Whether the subject alternative names hold the IP address host (a literal, without
// brackets), byte for byte.
bool NamesAddress(const Api& api, const CERT_EXTENSION& names, const std::string& host) {
  boost::system::error_code ec;
  const auto parsed = boost::asio::ip::make_address(host, ec);
  if (ec) return false;
  std::vector<unsigned char> bytes;
  if (parsed.is_v4()) {
    const auto v4 = parsed.to_v4().to_bytes();
    bytes.assign(v4.begin(), v4.end());
  } else {
    const auto v6 = parsed.to_v6().to_bytes();
    bytes.assign(v6.begin(), v6.end());
  }
  CERT_ALT_NAME_INFO* list = nullptr;
  DWORD size = 0;
  if (!api.decode(X509_ASN_ENCODING, X509_ALTERNATE_NAME, names.Value.pbData, names.Value.cbData,
                  CRYPT_DECODE_ALLOC_FLAG, nullptr, static_cast<void*>(&list), &size) ||
      !list) {
    return false;
  }
  bool found = false;
  for (DWORD i = 0; i < list->cAltEntry && !found; ++i) {
    const CERT_ALT_NAME_ENTRY& entry = list->rgAltEntry[i];
    found = entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS &&
            entry.IPAddress.cbData == bytes.size() &&
            std::memcmp(entry.IPAddress.pbData, bytes.data(), bytes.size()) == 0;
  }
  LocalFree(list);
  return found;
}

void CheckCertificate(const Api& api, CtxtHandle& context, const std::string& host) {
  PCCERT_CONTEXT certificate = nullptr;
  const SECURITY_STATUS got = api.sspi->QueryContextAttributesW(
      &context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, static_cast<void*>(&certificate));
  if (got != SEC_E_OK || !certificate) RaiseSetupFailure(SecurityError(got));
  struct Held {
    const Api& api;
    PCCERT_CONTEXT certificate;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    ~Held() {
      if (chain) api.freeChain(chain);
      api.freeCertificate(certificate);
    }
  } held{api, certificate};

  // As on Linux, the name is read from the subject alternative names only; Windows
  // would fall back to the common name of a certificate that has none.
  const CERT_INFO* info = certificate->pCertInfo;
  const CERT_EXTENSION* names =
      api.findExtension(szOID_SUBJECT_ALT_NAME2, info->cExtension, info->rgExtension);
  if (!names) {
    throw EIdException(Format(_(N_("The server's certificate is not issued to %s")), host));
  }
  // An address is matched here against the certificate's addresses, as OpenSSL does on
  // Linux: Wine's SSL policy compares a server name with DNS names only.
  const bool address = IsAddressLiteral(host);
  if (address && !NamesAddress(api, *names, host)) {
    throw EIdException(Format(_(N_("The server's certificate is not issued to %s")), host));
  }

  char serverAuth[] = szOID_PKIX_KP_SERVER_AUTH;
  LPSTR usages[] = {serverAuth};
  CERT_CHAIN_PARA chainPara{};
  chainPara.cbSize = sizeof chainPara;
  chainPara.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  chainPara.RequestedUsage.Usage.cUsageIdentifier = 1;
  chainPara.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  // No revocation lists are fetched (neither does the Linux client); what policy has put
  // into the store of distrusted certificates is honoured by the chain engine.
  if (!api.getChain(nullptr, certificate, nullptr, certificate->hCertStore, &chainPara, 0, nullptr,
                    &held.chain) ||
      !held.chain) {
    RaiseSetupFailure(SecurityError(static_cast<SECURITY_STATUS>(GetLastError())));
  }

  const DWORD chainStatus = held.chain->TrustStatus.dwErrorStatus;
  if (chainStatus != CERT_TRUST_NO_ERROR) {
    for (const auto& problem : kChainProblems) {
      if (chainStatus & problem.bits) RaiseUntrusted(problem.reason);
    }
    throw EIdException(
        Format(_(N_("The server's certificate is not trusted: Windows refused its chain (%s)")),
               Hex(static_cast<unsigned>(chainStatus))));
  }

  const std::wstring name = Utf8ToWide(host);
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
  ssl.cbSize = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  // No name for an address, checked above: the policy then checks none.
  ssl.pwszServerName = address ? nullptr : const_cast<wchar_t*>(name.c_str());
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof policy;
  policy.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  if (!api.verifyPolicy(CERT_CHAIN_POLICY_SSL, held.chain, &policy, &status)) {
    RaiseSetupFailure(SecurityError(static_cast<SECURITY_STATUS>(GetLastError())));
  }
  if (status.dwError == 0) return;
  const auto refusal = static_cast<LONG>(status.dwError);
  if (refusal == CERT_E_CN_NO_MATCH) {
    throw EIdException(Format(_(N_("The server's certificate is not issued to %s")), host));
  }
  for (const auto& problem : kPolicyProblems) {
    if (refusal == problem.status) RaiseUntrusted(problem.reason);
  }
  throw EIdException(Format(_(N_("The server's certificate is not trusted: %s")),
                            SecurityErrors().message(refusal)));
}

}  // namespace

struct TlsSettings {
  CredHandle credentials{};
  bool acquired = false;
  // Whether the system offers servers TLS 1.3 with these credentials.
  bool tls13 = false;
  ~TlsSettings() {
    if (acquired) Functions().sspi->FreeCredentialsHandle(&credentials);
  }
};

CredentialChoice ChooseCredentials(const std::function<CredentialAnswer(CredentialForm)>& acquire,
                                   const std::function<void()>& release) {
  constexpr unsigned long kOlder =
      SP_PROT_SSL2_CLIENT | SP_PROT_SSL3_CLIENT | SP_PROT_TLS1_0_CLIENT | SP_PROT_TLS1_1_CLIENT;
  CredentialChoice choice{CredentialForm::kSchCredentials,
                          acquire(CredentialForm::kSchCredentials)};
  if (choice.answer.status == SEC_E_OK && (choice.answer.enabled & kOlder) == 0) return choice;
  if (choice.answer.status == SEC_E_OK) release();
  choice.form = CredentialForm::kSchannelCredTls12;
  choice.answer = acquire(choice.form);
  return choice;
}

std::shared_ptr<TlsSettings> MakeTlsSettings() {
  const Api& api = Functions();
  if (!api.Complete()) {
    RaiseSetupFailure(
        error_code(static_cast<int>(ERROR_PROC_NOT_FOUND), boost::system::system_category()));
  }
  auto settings = std::make_shared<TlsSettings>();
  // TLS 1.2 and 1.3 only; the certificate is checked by this client itself, after the
  // handshake, so that the chain engine's verdict can be put into words.
  constexpr DWORD kFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
  const auto acquire = [&](CredentialForm form) -> CredentialAnswer {
    wchar_t package[] = UNISP_NAME_W;
    TimeStamp expiry{};
    TLS_PARAMETERS parameters{};
    parameters.grbitDisabledProtocols =
        static_cast<DWORD>(~(SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT));
    SCH_CREDENTIALS modern{};
    modern.dwVersion = SCH_CREDENTIALS_VERSION;
    modern.dwFlags = kFlags;
    modern.cTlsParameters = 1;
    modern.pTlsParameters = &parameters;
    SCHANNEL_CRED older{};
    older.dwVersion = SCHANNEL_CRED_VERSION;
    older.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
    older.dwFlags = kFlags;
    void* wanted = form == CredentialForm::kSchCredentials ? static_cast<void*>(&modern)
                                                           : static_cast<void*>(&older);
    CredentialAnswer answer{};
    answer.status =
        api.sspi->AcquireCredentialsHandleW(nullptr, package, SECPKG_CRED_OUTBOUND, nullptr, wanted,
                                            nullptr, nullptr, &settings->credentials, &expiry);
    if (answer.status != SEC_E_OK) return answer;
    SecPkgCred_SupportedProtocols protocols{};
    if (api.sspi->QueryCredentialsAttributesW(
            &settings->credentials, SECPKG_ATTR_SUPPORTED_PROTOCOLS, &protocols) == SEC_E_OK) {
      answer.enabled = protocols.grbitProtocol;
    }
    return answer;
  };
  const CredentialChoice choice =
      ChooseCredentials(acquire, [&] { api.sspi->FreeCredentialsHandle(&settings->credentials); });
  if (choice.answer.status != SEC_E_OK) {
    RaiseSetupFailure(SecurityError(static_cast<SECURITY_STATUS>(choice.answer.status)));
  }
  settings->acquired = true;
  // What the system enables, where it says so; SCH_CREDENTIALS asks for TLS 1.3 too.
  settings->tls13 = choice.answer.enabled != 0
                        ? (choice.answer.enabled & SP_PROT_TLS1_3_CLIENT) != 0
                        : choice.form == CredentialForm::kSchCredentials;
  return settings;
}

error_code TlsTruncatedError() {
  static const TruncatedCategory category;
  return {1, category};
}

bool IsTlsFailure(const error_code& ec) {
  return ec.category() == SecurityErrors();
}

struct TlsChannel::Session {
  Session(TimedSocket& through, TlsSettings& shared) : socket(through), settings(shared) {}
  ~Session() {
    if (haveContext) Functions().sspi->DeleteSecurityContext(&context);
  }

  // Sends all bytes; false with ec set when the connection fails.
  bool SendAll(const void* data, std::size_t size, error_code& ec) {
    boost::asio::write(socket, boost::asio::buffer(data, size), ec);
    return !ec;
  }
  // What has been received and not yet decrypted: incoming[start, end).
  char* Received() { return incoming.data() + start; }
  std::size_t ReceivedSize() const { return end - start; }
  // Moves what is kept to the front of incoming.
  void Compact() {
    if (start == 0) return;
    std::memmove(incoming.data(), Received(), ReceivedSize());
    end -= start;
    start = 0;
  }
  // Reads more of the peer's bytes behind those kept, as many as have arrived and fit;
  // false with ec set at the end.
  bool ReceiveMore(error_code& ec) {
    Compact();
    if (end >= incoming.size()) {
      ec = SecurityError(SEC_E_ILLEGAL_MESSAGE);
      return false;
    }
    end += socket.read_some(boost::asio::buffer(incoming.data() + end, incoming.size() - end), ec);
    return !ec;
  }
  // Keeps only the last extra bytes of what was given: the start of the next record.
  void KeepExtra(const SecBuffer* buffers, int count) {
    start = end;
    for (int i = 0; i < count; ++i) {
      if (buffers[i].BufferType == SECBUFFER_EXTRA && buffers[i].cbBuffer > 0) {
        start = end - buffers[i].cbBuffer;
        break;
      }
    }
    if (start == end) start = end = 0;
  }
  // Takes decrypted bytes left over from the last record; the count taken.
  std::size_t TakePlain(char* out, std::size_t room) {
    const std::size_t n = std::min(room, plain.size() - plainTaken);
    std::memcpy(out, plain.data() + plainTaken, n);
    plainTaken += n;
    return n;
  }
  // Decrypts the first record received in place, and copies what it carries into out as
  // far as room goes, the rest into plain; copied says how much went to out.
  SECURITY_STATUS DecryptNext(char* out, std::size_t room, std::size_t& copied) {
    SecBuffer buffers[4] = {
        {static_cast<unsigned long>(ReceivedSize()), SECBUFFER_DATA, Received()},
        {0, SECBUFFER_EMPTY, nullptr},
        {0, SECBUFFER_EMPTY, nullptr},
        {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
    // Below TLS 1.3 a record says outside that it holds an alert.
    const bool alert = Received()[0] == kAlertRecord;
    SECURITY_STATUS status = Functions().sspi->DecryptMessage(&context, &desc, 0, nullptr);
    // Windows reports the closing notice as the context's end; Wine as an alert record
    // that held no data.
    if (status == SEC_E_OK && alert && !HasData(buffers, 4)) status = SEC_I_CONTEXT_EXPIRED;
    copied = 0;
    if (status != SEC_E_OK && status != SEC_I_RENEGOTIATE && status != SEC_I_CONTEXT_EXPIRED) {
      return status;
    }
    plain.clear();
    plainTaken = 0;
    for (const auto& buffer : buffers) {
      if (buffer.BufferType != SECBUFFER_DATA || buffer.cbBuffer == 0) continue;
      const char* bytes = static_cast<const char*>(buffer.pvBuffer);
      copied = std::min<std::size_t>(room, buffer.cbBuffer);
      std::memcpy(out, bytes, copied);
      plain.assign(bytes + copied, bytes + buffer.cbBuffer);
    }
    KeepExtra(buffers, 4);
    return status;
  }
  // Runs InitializeSecurityContextW until the session is set up, starting with what
  // incoming holds (nothing for the first call).
  error_code Negotiate(const std::wstring* name) {
    const Api& api = Functions();
    constexpr ULONG kWanted = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT |
                              ISC_REQ_CONFIDENTIALITY | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM |
                              ISC_REQ_EXTENDED_ERROR;
    bool first = !haveContext;
    for (;;) {
      Compact();
      SecBuffer in[2] = {{static_cast<unsigned long>(ReceivedSize()), SECBUFFER_TOKEN, Received()},
                         {0, SECBUFFER_EMPTY, nullptr}};
      SecBufferDesc inDesc{SECBUFFER_VERSION, 2, in};
      SecBuffer out[1] = {{0, SECBUFFER_TOKEN, nullptr}};
      SecBufferDesc outDesc{SECBUFFER_VERSION, 1, out};
      ULONG got = 0;
      const SECURITY_STATUS status = api.sspi->InitializeSecurityContextW(
          &settings.credentials, first ? nullptr : &context,
          name ? const_cast<wchar_t*>(name->c_str()) : nullptr, kWanted, 0, 0,
          first ? nullptr : &inDesc, 0, &context, &outDesc, &got, nullptr);
      if (first && (status == SEC_I_CONTINUE_NEEDED || status == SEC_E_OK)) haveContext = true;
      first = false;
      if (out[0].pvBuffer) {
        error_code ec;
        const bool sent = out[0].cbBuffer == 0 || SendAll(out[0].pvBuffer, out[0].cbBuffer, ec);
        api.sspi->FreeContextBuffer(out[0].pvBuffer);
        if (!sent) return ec;
      }
      if (status == SEC_E_INCOMPLETE_MESSAGE) {
        error_code ec;
        if (!ReceiveMore(ec)) return ec;
        continue;
      }
      if (status == SEC_E_OK) {
        KeepExtra(in, 2);
        return {};
      }
      if (status == SEC_I_CONTINUE_NEEDED) {
        KeepExtra(in, 2);
        error_code ec;
        if (ReceivedSize() == 0 && !ReceiveMore(ec)) return ec;
        continue;
      }
      if (status == SEC_I_INCOMPLETE_CREDENTIALS) continue;  // no client certificate is sent
      return SecurityError(status);
    }
  }

  // What the handshake's messages may take at once; records that arrive together after
  // it are taken in one read, up to this many.
  static constexpr std::size_t kHandshakeIncoming = 64 * 1024;
  static constexpr std::size_t kRecordsAtOnce = 64;

  TimedSocket& socket;
  TlsSettings& settings;
  CtxtHandle context{};
  bool haveContext = false;
  SecPkgContext_StreamSizes sizes{};
  std::vector<char> incoming = std::vector<char>(kHandshakeIncoming);
  std::size_t start = 0;
  std::size_t end = 0;
  std::vector<char> plain;  // decrypted, not yet read
  std::size_t plainTaken = 0;
  bool closed = false;  // the peer's closing notice has come
  std::vector<char> record;
};

TlsChannel::TlsChannel(TimedSocket& socket, TlsSettings& settings)
    : session_(std::make_unique<Session>(socket, settings)) {}

TlsChannel::~TlsChannel() = default;

void TlsChannel::Handshake(const std::string& host, Peer through) {
  Session& s = *session_;
  const Api& api = Functions();
  // An address names no server: as TLS wants, it is not sent as a server name; the
  // policy still checks it against the certificate.
  const std::wstring name = Utf8ToWide(host);
  error_code ec = s.Negotiate(IsAddressLiteral(host) ? nullptr : &name);
  if (ec == SecurityError(SEC_E_UNSUPPORTED_FUNCTION) ||
      ec == SecurityError(SEC_E_ALGORITHM_MISMATCH) ||
      (IsTlsFailure(ec) && OldProtocol(s.Received(), s.ReceivedSize()))) {
    RaiseNoCommonProtocol(s.settings.tls13);
  }
  if (ec) RaiseHandshakeError(ec, through);

  SecPkgContext_ConnectionInfo connection{};
  if (api.sspi->QueryContextAttributesW(&s.context, SECPKG_ATTR_CONNECTION_INFO, &connection) ==
          SEC_E_OK &&
      (connection.dwProtocol & (SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT)) == 0) {
    RaiseHandshakeError(SecurityError(SEC_E_UNSUPPORTED_FUNCTION), through);
  }
  CheckCertificate(api, s.context, host);
  const SECURITY_STATUS status =
      api.sspi->QueryContextAttributesW(&s.context, SECPKG_ATTR_STREAM_SIZES, &s.sizes);
  if (status != SEC_E_OK) RaiseHandshakeError(SecurityError(status), through);
  // Room for whole records, as many as a fast link brings between two reads.
  const std::size_t record = s.sizes.cbHeader + s.sizes.cbMaximumMessage + s.sizes.cbTrailer;
  s.incoming.resize(std::max(Session::kHandshakeIncoming, Session::kRecordsAtOnce * record));
}

bool TlsChannel::Pending() const {
  return session_->plainTaken < session_->plain.size() || session_->ReceivedSize() > 0;
}

// Decrypts every whole record received into data in one pass, and reads from the socket
// only when they gave nothing: what has arrived is taken, and a wait comes only when
// nothing has.
std::size_t TlsChannel::Read(void* data, std::size_t size, error_code& ec) {
  Session& s = *session_;
  char* out = static_cast<char*>(data);
  std::size_t given = 0;
  ec = {};
  for (;;) {
    given += s.TakePlain(out + given, size - given);
    if (given == size) return given;
    if (s.closed) {
      if (given == 0) ec = boost::asio::error::eof;
      return given;
    }
    if (s.ReceivedSize() > 0) {
      std::size_t copied = 0;
      const SECURITY_STATUS status = s.DecryptNext(out + given, size - given, copied);
      given += copied;
      if (status == SEC_E_OK) continue;
      if (status == SEC_I_CONTEXT_EXPIRED) {
        s.closed = true;
        continue;
      }
      if (status == SEC_I_RENEGOTIATE) {
        // Messages of the handshake after it (TLS 1.3's session tickets) go back
        // through the context.
        if ((ec = s.Negotiate(nullptr))) return given;
        continue;
      }
      if (status != SEC_E_INCOMPLETE_MESSAGE) {
        ec = SecurityError(status);
        return given;
      }
    }
    if (given > 0) return given;
    if (!s.ReceiveMore(ec)) {
      // Only the closing notice ends the session in order.
      if (ec == boost::asio::error::eof) ec = TlsTruncatedError();
      return 0;
    }
  }
}

std::size_t TlsChannel::Write(const void* data, std::size_t size, error_code& ec) {
  Session& s = *session_;
  const std::size_t n = std::min<std::size_t>(size, s.sizes.cbMaximumMessage);
  s.record.resize(s.sizes.cbHeader + n + s.sizes.cbTrailer);
  std::memcpy(s.record.data() + s.sizes.cbHeader, data, n);
  SecBuffer buffers[4] = {
      {s.sizes.cbHeader, SECBUFFER_STREAM_HEADER, s.record.data()},
      {static_cast<unsigned long>(n), SECBUFFER_DATA, s.record.data() + s.sizes.cbHeader},
      {s.sizes.cbTrailer, SECBUFFER_STREAM_TRAILER, s.record.data() + s.sizes.cbHeader + n},
      {0, SECBUFFER_EMPTY, nullptr}};
  SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
  const SECURITY_STATUS status = Functions().sspi->EncryptMessage(&s.context, 0, &desc, 0);
  if (status != SEC_E_OK) {
    ec = SecurityError(status);
    return 0;
  }
  const std::size_t total = buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer;
  if (!s.SendAll(s.record.data(), total, ec)) return 0;
  return n;
}

}  // namespace setup
