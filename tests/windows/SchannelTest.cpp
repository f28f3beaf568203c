// https downloads through SChannel and Windows' certificate store, under Wine, against
// openssl s_server peers that tls-peers.sh runs on the Linux side: the authority of the
// run is trusted through the current user's root store, and each kind of refused
// certificate, and an old protocol, stops the download with its own message.
#include <windows.h>
// After windows.h, which it needs.
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/Exception.h"
#include "platform/base/SystemLibrary.h"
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

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The run's authority into the current user's root store of the prefix, as an
// administrator or a company policy would put a root there.
void TrustRunAuthority() {
  std::ifstream file(Environment("SETUP_TLS_AUTHORITY"), std::ios::binary);
  const std::vector<BYTE> der((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
  ASSERT_FALSE(der.empty()) << "no authority from tls-peers.sh";
  // Taken at run time as the client takes its own, so that the program's imports show
  // what the client brings: Windows' known DLLs only.
  const auto open = SystemFunction<decltype(&CertOpenStore)>(L"crypt32.dll", "CertOpenStore");
  const auto add = SystemFunction<decltype(&CertAddEncodedCertificateToStore)>(
      L"crypt32.dll", "CertAddEncodedCertificateToStore");
  const auto close = SystemFunction<decltype(&CertCloseStore)>(L"crypt32.dll", "CertCloseStore");
  ASSERT_TRUE(open && add && close);
  HCERTSTORE store = open(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(add(store, X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()),
                  CERT_STORE_ADD_REPLACE_EXISTING, nullptr));
  close(store, 0);
}

class Schannel : public testing::Test {
 protected:
  static void SetUpTestSuite() { TrustRunAuthority(); }

  static std::string Url(const char* portVariable) {
    return "https://localhost:" + Environment(portVariable) + "/hello.txt";
  }
};

TEST_F(Schannel, TrustedServerDeliversTheBodyEndedByItsClosingNotice) {
  TIdHTTP http;
  MemoryStream body;
  http.Get(Url("SETUP_TLS_GOOD"), body);
  EXPECT_EQ(body.bytes, "Served through the secure channel.\n");
  // A second request on a new connection works the same.
  MemoryStream again;
  http.Get(Url("SETUP_TLS_GOOD"), again);
  EXPECT_EQ(again.bytes, body.bytes);
}

std::string ReadWhole(const std::string& path) {
  std::string bytes;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char part[65536];
    for (std::size_t n; (n = std::fread(part, 1, sizeof part, file)) > 0;) bytes.append(part, n);
    std::fclose(file);
  }
  return bytes;
}

// A body that only the close delimits is whole with the server's closing notice, and cut
// off without it, as on Linux.
TEST_F(Schannel, BodyEndedByTheCloseNeedsTheClosingNotice) {
  const std::string base = "https://localhost:" + Environment("SETUP_TLS_CLOSE");
  TIdHTTP http;
  MemoryStream whole;
  http.Get(base + "/notice", whole);
  EXPECT_EQ(whole.bytes, std::string(5000, 'x'));
  MemoryStream cut;
  try {
    http.Get(base + "/cut", cut);
    ADD_FAILURE() << "a body without the closing notice was taken";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              "The server's connection was cut off after 5000 bytes, without its notice that "
              "the answer was complete.");
  }
}

// A server that says nothing after the handshake is given up, with the message of a
// stalled peer, once the wait for its answer has passed.
TEST_F(Schannel, SilentServerIsGivenUp) {
  TIdHTTP http;
  http.ReadTimeout = 300;
  http.StallLimits.AnswerHeadMs = 300;
  MemoryStream body;
  try {
    http.Get("https://localhost:" + Environment("SETUP_TLS_CLOSE") + "/silent", body);
    ADD_FAILURE() << "a silent server was waited for without end";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "The server stopped sending; the download was given up.");
  }
}

struct Road {
  const char* name;
  const char* serverPort;
  bool throughProxy;
  int connections;  // new connections for the four requests
};

class SchannelNginx : public Schannel, public testing::WithParamInterface<Road> {};

// Sized and chunked bodies and a missing file, in a row on one client: with keep-alive
// the connection is used again, without it each answer ends with the closing notice
// and the close; through tinyproxy's CONNECT tunnel as directly.
TEST_P(SchannelNginx, SizedChunkedMissingInARow) {
  const Road& road = GetParam();
  const std::string big = ReadWhole(Environment("SETUP_TLS_BIG"));
  ASSERT_EQ(big.size() > 2 * 1024 * 1024, true);
  TIdHTTP http;
  if (road.throughProxy) {
    http.ProxyParams.ProxyServer = "127.0.0.1";
    http.ProxyParams.ProxyPort = std::atoi(Environment("SETUP_TLS_PROXY").c_str());
  }
  int connections = 0;
  http.OnExchange = [&](TIdHTTP&, const TIdHTTPExchange& e) {
    connections += e.ReusedConnection ? 0 : 1;
  };
  const std::string base = "https://localhost:" + Environment(road.serverPort) + "/";
  struct Step {
    const char* path;
    const char* message;
  };
  for (const Step& step :
       {Step{"sized/big.bin", ""}, Step{"chunked/big.bin", ""},
        Step{"sized/missing.bin", "HTTP/1.1 404 Not Found"}, Step{"sized/big.bin", ""}}) {
    MemoryStream body;
    std::string message;
    try {
      http.Get(base + step.path, body);
    } catch (const Exception& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, step.message) << step.path;
    if (*step.message == '\0') {
      EXPECT_TRUE(body.bytes == big) << step.path;
    }
  }
  EXPECT_EQ(connections, road.connections);
}

INSTANTIATE_TEST_SUITE_P(Roads, SchannelNginx,
                         testing::Values(Road{"KeepAlive", "SETUP_TLS_NGINX_KEEPALIVE", false, 1},
                                         Road{"KeepAliveOff", "SETUP_TLS_NGINX_CLOSE", false, 4},
                                         Road{"ThroughTinyproxy", "SETUP_TLS_NGINX_KEEPALIVE", true,
                                              1}),
                         [](const auto& road) { return std::string(road.param.name); });

struct Refusal {
  const char* name;
  const char* portVariable;
  const char* message;
};

class SchannelRefuses : public Schannel, public testing::WithParamInterface<Refusal> {};

TEST_P(SchannelRefuses, WithItsReason) {
  TIdHTTP http;
  MemoryStream body;
  try {
    http.Get(Url(GetParam().portVariable), body);
    ADD_FAILURE() << "the download was not refused";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), GetParam().message);
  }
  EXPECT_EQ(body.bytes, "");
}

INSTANTIATE_TEST_SUITE_P(
    Certificates, SchannelRefuses,
    testing::Values(
        Refusal{"OtherName", "SETUP_TLS_OTHER_NAME",
                "The server's certificate is not issued to localhost"},
        Refusal{"CommonNameOnly", "SETUP_TLS_COMMON_NAME",
                "The server's certificate is not issued to localhost"},
        Refusal{"Expired", "SETUP_TLS_EXPIRED",
                "The server's certificate is not trusted: it has expired or is not yet valid"},
        Refusal{"UnknownAuthority", "SETUP_TLS_STRANGER",
                "The server's certificate is not trusted: it was not issued by an authority "
                "this computer trusts"},
        Refusal{"IssuerNotFound", "SETUP_TLS_ORPHAN",
                "The server's certificate is not trusted: it was not issued by an authority "
                "this computer trusts"},
        Refusal{"Tls11", "SETUP_TLS_OLD",
                "The secure connection to the server could not be set up: the server offers no "
                "TLS version or cipher this computer accepts (TLS 1.2 or later)."}),
    [](const auto& refusal) { return std::string(refusal.param.name); });

}  // namespace
}  // namespace setup
