// What only Windows' TLS stack shows, under Wine, against openssl s_server peers that
// tls-peers.sh runs on the Linux side (the shared download tests hold the rest): the
// chain engine's reason for a self-signed certificate nobody trusts, beside a server of
// the run's authority, which trustca.exe put into the current user's root store. The
// program's imports are checked apart (Windows.DownloadClientImportsOnlyWindowsOwnDlls).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/base/Exception.h"
#include "platform/files/Stream.h"
#include "platform/http/IdHTTP.h"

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

TEST(Schannel, ServerOfTheTrustedAuthorityDeliversTheBody) {
  TIdHTTP http;
  MemoryStream body;
  http.Get(Url("SETUP_TLS_GOOD"), body);
  EXPECT_EQ(body.bytes, "Served through the secure channel.\n");
}

// The same name, from a root of its own that this computer does not trust.
TEST(Schannel, SelfSignedCertificateIsRefusedWithTheChainEnginesReason) {
  TIdHTTP http;
  MemoryStream body;
  try {
    http.Get(Url("SETUP_TLS_STRANGER"), body);
    ADD_FAILURE() << "the download was not refused";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              "The server's certificate is not trusted: it was not issued by an authority this "
              "computer trusts");
  }
  EXPECT_EQ(body.bytes, "");
}

}  // namespace
}  // namespace setup
