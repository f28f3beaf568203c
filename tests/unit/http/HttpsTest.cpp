// Downloads over TLS from a real nginx, with a certificate authority made for the test
// and trusted while it runs, directly and through tinyproxy's CONNECT tunnel: the file
// and the request as nginx saw them, and what the user reads when the certificate is
// not trusted, has expired or names another server (or lacks the URL's address), or the
// server speaks only TLS 1.0 and 1.1; the server name sent, or for an address none.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/base/Exception.h"
#include "support/FixtureChecks.h"
#include "support/Peers.h"
#include "support/TlsPeers.h"
#include "transfer/GetFile.h"
#include "unit/http/DownloadFixture.h"
#include "unit/http/ScriptedServer.h"
#include "unit/http/TlsRefusals.h"

namespace setup::test {
namespace {

using After = ScriptedReply::After;

const std::string kArchive = [] {
  std::string bytes;
  for (int i = 0; bytes.size() < 200000; ++i) bytes += std::to_string(i * 7919) + ';';
  return bytes;
}();

bool HavePeers() {
  return HavePeerProgram("openssl") && HavePeerProgram("nginx") && HavePeerProgram("tinyproxy");
}

class HttpsTest : public DownloadTest {
 protected:
  HttpsTest() {
    std::filesystem::create_directories(site_ / "catalogus" / "korvane");
    WriteFile(site_ / "catalogus" / "korvane" / "main.zip", kArchive);
  }

  std::string BaseUrl(const NginxTls& server, const std::string& host = "localhost") const {
    return "https://" + host + ":" + std::to_string(server.Port()) + "/catalogus/korvane/";
  }

  TestCa ca_;
  TrustedCa trusted_{ca_};
  TempDir site_;
};

struct CertificateCase {
  const char* name;
  bool trustedIssuer;
  const char* subjectAltNames;
  std::string message;
  Validity validity = Validity::Current;
  std::string serverSettings = "";
};

void PrintTo(const CertificateCase& c, std::ostream* os) {
  *os << c.name;
}

const CertificateCase kCertificates[] = {
    {"Trusted", true, "DNS:localhost,IP:127.0.0.1", ""},
    // The issuer is not sent and not known: the chain ends at an issuer nobody has.
    {"UnknownIssuer", false, "DNS:localhost,IP:127.0.0.1",
     TlsRefusalMessage(TlsRefusal::UnknownIssuer)},
    {"Expired", true, "DNS:localhost,IP:127.0.0.1", TlsRefusalMessage(TlsRefusal::Expired),
     Validity::Expired},
    // TLS 1.0 and 1.1 only, with the old ciphers they need.
    {"OldProtocol", true, "DNS:localhost,IP:127.0.0.1", TlsRefusalMessage(TlsRefusal::OldProtocol),
     Validity::Current, "    ssl_protocols TLSv1 TLSv1.1;\n    ssl_ciphers DEFAULT:@SECLEVEL=0;\n"},
    {"OtherName", true, "DNS:downloads.example,IP:127.0.0.2",
     "The server's certificate is not issued to localhost"},
    // The server's name only as the subject's common name, as browsers no longer accept.
    {"CommonNameOnly", true, "", "The server's certificate is not issued to localhost"},
};

class HttpsCertificateTest
    : public HttpsTest,
      public ::testing::WithParamInterface<std::tuple<CertificateCase, bool>> {};

TEST_P(HttpsCertificateTest, DownloadOnlyFromTheServerTheCertificateNames) {
  SETUP_REQUIRE_PEER(HavePeers(), "openssl, nginx or tinyproxy");
  const auto& [c, viaProxy] = GetParam();
  ASSERT_TRUE(ca_.Made());
  TestCa other("Some other CA");
  const TlsIdentity identity =
      (c.trustedIssuer ? ca_ : other).Issue("server", c.subjectAltNames, "localhost", c.validity);
  ASSERT_FALSE(identity.certificate.empty());
  NginxTls server(site_.Path(), identity, c.serverSettings);
  ASSERT_TRUE(server.Started());
  TinyProxy proxy(server.Port());
  if (viaProxy) {
    ASSERT_TRUE(proxy.Started()) << proxy.Log();
    http_.ProxyParams.ProxyServer = "127.0.0.1";
    http_.ProxyParams.ProxyPort = proxy.Port();
  }
  WriteFile(LocalFile(), "left from an earlier run");

  EXPECT_EQ(Download(BaseUrl(server)), c.message);

  EXPECT_EQ(ReadFile(LocalFile()), c.message.empty() ? kArchive : "");
  if (c.message.empty()) {
    // Inside the tunnel, as without one, the server gets the request a plain server
    // would get.
    EXPECT_EQ(server.AccessLog(1), "GET /catalogus/korvane/main.zip HTTP/1.1|localhost:" +
                                       std::to_string(server.Port()) + "|text/html, */*|identity|" +
                                       std::string(kDownloadUserAgent) + "|-\n");
  } else {
    EXPECT_EQ(server.AccessLog(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Certificates, HttpsCertificateTest,
                         ::testing::Combine(::testing::ValuesIn(kCertificates), ::testing::Bool()),
                         [](const auto& testCase) {
                           return std::string(std::get<0>(testCase.param).name) +
                                  (std::get<1>(testCase.param) ? "ThroughTinyproxy" : "Direct");
                         });

TEST_F(HttpsTest, AddressInUrlIsCheckedAgainstCertificateAddressesAndConnectionIsKept) {
  SETUP_REQUIRE_PEER(HavePeers(), "openssl or nginx");
  NginxTls server(site_.Path(), ca_.Issue("server", "DNS:localhost,IP:127.0.0.1"));
  ASSERT_TRUE(server.Started());
  std::vector<bool> reused;
  http_.OnExchange = [&](TIdHTTP&, const TIdHTTPExchange& e) {
    reused.push_back(e.ReusedConnection);
  };
  EXPECT_EQ(Download(BaseUrl(server, "127.0.0.1")), "");
  EXPECT_EQ(Download(BaseUrl(server, "127.0.0.1")), "");
  EXPECT_EQ(ReadFile(LocalFile()), kArchive);
  EXPECT_EQ(reused, (std::vector<bool>{false, true}));
}

// An address is matched against the certificate's addresses alone: a name the
// certificate holds does not stand for it.
TEST_F(HttpsTest, AddressMissingFromTheCertificateIsRefused) {
  SETUP_REQUIRE_PEER(HavePeers(), "openssl or nginx");
  NginxTls server(site_.Path(), ca_.Issue("server", "DNS:localhost,IP:127.0.0.2"));
  ASSERT_TRUE(server.Started());
  EXPECT_EQ(Download(BaseUrl(server, "127.0.0.1")),
            "The server's certificate is not issued to 127.0.0.1");
  EXPECT_EQ(ReadFile(LocalFile()), "");
  EXPECT_EQ(server.AccessLog(), "");
}

// The server learns which site is asked for before it shows a certificate, as a server
// that keeps several sites on one address needs: the name is sent, an address is not.
// nginx answers 421 when it heard other than what the case expects.
TEST_F(HttpsTest, ServerNameIsSentForANameAndNotForAnAddress) {
  SETUP_REQUIRE_PEER(HavePeers(), "openssl or nginx");
  const std::pair<const char*, const char*> cases[] = {{"localhost", "localhost"},
                                                       {"127.0.0.1", ""}};
  for (const auto& [host, heard] : cases) {
    SCOPED_TRACE(host);
    NginxTls server(
        site_.Path(), ca_.Issue("server", "DNS:localhost,IP:127.0.0.1"),
        "    if ($ssl_server_name != \"" + std::string(heard) + "\") { return 421; }\n");
    ASSERT_TRUE(server.Started());
    EXPECT_EQ(Download(BaseUrl(server, host)), "");
    EXPECT_EQ(ReadFile(LocalFile()), kArchive);
  }
}

TEST_F(HttpsTest, TunnelRefusedByProxyFailsWithItsStatusLine) {
  SETUP_REQUIRE_PEER(HavePeers(), "openssl, nginx or tinyproxy");
  NginxTls server(site_.Path(), ca_.Issue("server", "DNS:localhost"));
  ASSERT_TRUE(server.Started());
  TinyProxy proxy(server.Port() == 1 ? 2 : 1);
  ASSERT_TRUE(proxy.Started()) << proxy.Log();
  http_.ProxyParams.ProxyServer = "127.0.0.1";
  http_.ProxyParams.ProxyPort = proxy.Port();
  try {
    GetFile(http_, files_, BaseUrl(server), "main.zip", kLocalPath);
    ADD_FAILURE() << "downloaded through a refused tunnel";
  } catch (const EIdHTTPProtocolException& error) {
    EXPECT_EQ(error.Message(),
              "The proxy refused the connection to the download server: HTTP/1.1 403 Access "
              "violation");
    EXPECT_EQ(http_.ResponseText(), "HTTP/1.1 403 Access violation");
    EXPECT_EQ(http_.ResponseCode(), 403);
  }
  EXPECT_EQ(server.AccessLog(), "");
}

TEST_F(HttpsTest, PlainServerOnHttpsUrlFailsTheHandshake) {
  SETUP_REQUIRE_PEER(HavePeerProgram("python3"), "python3");
  StaticServer server(site_.Path());
  ASSERT_TRUE(server.Started());
  const std::string message = Download("https://127.0.0.1:" + std::to_string(server.Port()) + "/");
  EXPECT_TRUE(message.starts_with("The secure connection to the server could not be set up: "))
      << message;
}

// A silent server or proxy keeps the window painted while the handshake or the tunnel
// waits, and is given up on after the read time limit.
TEST_F(HttpsTest, WaitingIsRaisedWhileHandshakeOrTunnelWaits) {
  for (const bool viaProxy : {false, true}) {
    ScriptedServer silent({{"", After::Stall}});
    TIdHTTP http;
    http.ReadTimeout = 2000;
    if (viaProxy) {
      http.ProxyParams.ProxyServer = "127.0.0.1";
      http.ProxyParams.ProxyPort = silent.Port();
    }
    int waiting = 0;
    http.OnWaiting = [&](TIdHTTP&) { ++waiting; };
    std::string message;
    std::vector<std::string> exchanges;
    http.OnExchange = [&](TIdHTTP&, const TIdHTTPExchange& e) { exchanges.push_back(e.Error); };
    StringSink body;
    try {
      http.Get("https://127.0.0.1:" + std::to_string(silent.Port()) + "/main.zip", body);
    } catch (const Exception& error) {
      message = error.Message();
    }
    EXPECT_EQ(message, std::string(viaProxy ? "The proxy" : "The server") +
                           " stopped sending; the download was given up.");
    // Twenty intervals fit in the time limit; a loaded machine may lose half of them.
    EXPECT_GE(waiting, 10) << viaProxy;
    EXPECT_EQ(exchanges, std::vector<std::string>{message});
    if (viaProxy) {
      const auto requests = silent.Requests();
      ASSERT_EQ(requests.size(), 1u);
      const std::string authority = "127.0.0.1:" + std::to_string(silent.Port());
      EXPECT_EQ(requests[0].bytes,
                "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n\r\n");
    }
  }
}

}  // namespace
}  // namespace setup::test
