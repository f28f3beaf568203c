// What only Windows' TLS stack shows, under Wine, against openssl s_server peers that
// tls-peers.sh runs on the Linux side (the shared download tests hold the rest): the
// chain engine's reason for a self-signed certificate nobody trusts, beside a server of
// the run's authority, which trustca.exe put into the current user's root store; which
// credentials SChannel is asked for, and what a server of TLS 1.3 alone is told. The
// program's imports are checked apart (Windows.DownloadClientImportsOnlyWindowsOwnDlls).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/Exception.h"
#include "platform/files/Stream.h"
#include "platform/http/IdHTTP.h"
#include "platform/http/SchannelCredentials_win.h"

namespace setup {
namespace {

class MemoryStream : public TStream {
 public:
  void WriteBuffer(const void* data, std::size_t size) override {
    bytes.append(static_cast<const char*>(data), size);
  }
  std::string bytes;
};

std::string Url(const char* portVariable) {
  const char* port = std::getenv(portVariable);
  return "https://localhost:" + std::string(port ? port : "1") + "/hello.txt";
}

// Why the download from the server on portVariable's port was refused; nothing of a
// body may arrive.
std::string Refusal(const char* portVariable) {
  TIdHTTP http;
  MemoryStream body;
  std::string message = "(not refused)";
  try {
    http.Get(Url(portVariable), body);
  } catch (const Exception& e) {
    message = e.Message();
  }
  EXPECT_EQ(body.bytes, "");
  return message;
}

TEST(Schannel, ServerOfTheTrustedAuthorityDeliversTheBody) {
  TIdHTTP http;
  MemoryStream body;
  http.Get(Url("SETUP_TLS_GOOD"), body);
  EXPECT_EQ(body.bytes, "Served through the secure channel.\n");
}

// The same name, from a root of its own that this computer does not trust.
TEST(Schannel, SelfSignedCertificateIsRefusedWithTheChainEnginesReason) {
  EXPECT_EQ(Refusal("SETUP_TLS_STRANGER"),
            "The server's certificate is not trusted: it was not issued by an authority this "
            "computer trusts");
}

// The system's answers to each form in turn, and what is taken.
TEST(Schannel, CredentialsFallBackToTls12WhereTheNewFormIsRefusedOrItsLimitsIgnored) {
  constexpr long kRefusedVersion = static_cast<long>(0x80090304);  // SEC_E_INTERNAL_ERROR
  constexpr long kUnknown = static_cast<long>(0x8009030D);         // SEC_E_UNKNOWN_CREDENTIALS
  constexpr unsigned long kTls10 = 0x80, kTls11 = 0x200, kTls12 = 0x800, kTls13 = 0x2000;
  struct Case {
    const char* what;
    std::vector<CredentialAnswer> answers;
    CredentialForm form;
    long status;
    int released;
  };
  const Case cases[] = {
      {"the new form kept", {{0, kTls12 | kTls13}}, CredentialForm::kSchCredentials, 0, 0},
      {"the new form, protocols unknown", {{0, 0}}, CredentialForm::kSchCredentials, 0, 0},
      {"a Windows before 1809",
       {{kRefusedVersion, 0}, {0, kTls12}},
       CredentialForm::kSchannelCredTls12,
       0,
       0},
      {"refused as unknown", {{kUnknown, 0}, {0, 0}}, CredentialForm::kSchannelCredTls12, 0, 0},
      {"TLS parameters ignored (Wine 8)",
       {{0, kTls10 | kTls11 | kTls12}, {0, kTls12}},
       CredentialForm::kSchannelCredTls12,
       0,
       1},
      {"both refused",
       {{kUnknown, 0}, {kRefusedVersion, 0}},
       CredentialForm::kSchannelCredTls12,
       kRefusedVersion,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<CredentialForm> asked;
    int released = 0;
    const CredentialChoice choice = ChooseCredentials(
        [&](CredentialForm form) {
          asked.push_back(form);
          return c.answers[asked.size() - 1];
        },
        [&] { ++released; });
    EXPECT_EQ(choice.form, c.form);
    EXPECT_EQ(choice.answer.status, c.status);
    EXPECT_EQ(asked.size(), c.answers.size());
    EXPECT_EQ(asked.front(), CredentialForm::kSchCredentials);
    EXPECT_EQ(released, c.released);
  }
}

// Wine 8 takes SCH_CREDENTIALS but not its limits, and then offers servers TLS 1.2
// alone; the refusal says so. (Windows 11 would connect.)
TEST(Schannel, ServerOfTls13AloneIsToldWhatThisComputerAccepts) {
  EXPECT_EQ(Refusal("SETUP_TLS_13_ONLY"),
            "The secure connection to the server could not be set up: the server offers no TLS "
            "version or cipher this computer accepts (only TLS 1.2: this system offers no TLS "
            "1.3).");
}

}  // namespace
}  // namespace setup
