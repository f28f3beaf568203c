// Answers as real servers and proxies send them in their usual set-ups: a static
// server that sends its precompressed copy whatever was asked, a server that hints
// before it answers, and proxies that refuse a tunnel or a request or cannot reach the
// server, beside the server's own refusals that a proxy passes on.
#include <gtest/gtest.h>

#include "support/FixtureChecks.h"
#include "support/LoopbackListener.h"
#include "support/Peers.h"
#include "unit/http/DownloadFixture.h"
#include "unit/http/ScriptedServer.h"

namespace setup::test {
namespace {

using After = ScriptedReply::After;

// A download through a proxy, and the message it ends with.
struct ProxyCase {
  const char* what;
  int proxyPort;
  std::string url;
  std::string message;
};

class RealPeersTest : public DownloadTest {
 protected:
  RealPeersTest() {
    std::filesystem::create_directories(Catalogue());
    WriteFile(Catalogue() / "main.zip", "the archive");
  }
  std::filesystem::path Catalogue() const { return site_ / "catalogus" / "korvane"; }
  // Each case ends with its message, and leaves the file empty.
  void ExpectEach(const std::vector<ProxyCase>& cases) {
    for (const ProxyCase& c : cases) {
      SCOPED_TRACE(c.what);
      http_.ProxyParams.ProxyServer = "127.0.0.1";
      http_.ProxyParams.ProxyPort = c.proxyPort;
      WriteFile(LocalFile(), "left from an earlier run");
      EXPECT_EQ(Download(c.url), c.message);
      EXPECT_EQ(ReadFile(LocalFile()), "");
    }
  }
  static std::string BaseUrl(int port, const char* scheme = "http") {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port) + "/catalogus/korvane/";
  }

  TempDir siteDir_;
  std::filesystem::path site_ = siteDir_.Path();
};

// nginx with gzip_static always sends main.zip.gz as main.zip, encoded, to every client.
TEST_F(RealPeersTest, AnEncodedAnswerIsNoFileAndLeavesNone) {
  SETUP_REQUIRE_PEER(HavePeerProgram("nginx"), "nginx");
  WriteFile(Catalogue() / "main.zip.gz", "\x1f\x8b\x08 not the archive");
  Nginx server(site_, "    gzip_static always;\n");
  ASSERT_TRUE(server.Started());
  WriteFile(LocalFile(), "left from an earlier run");
  EXPECT_EQ(Download(BaseUrl(server.Port())),
            "The server sent the file in the content coding gzip instead of the file itself; it "
            "was not kept.");
  EXPECT_FALSE(std::filesystem::exists(LocalFile()));
  // The plain copy comes through when the server does not force the encoded one.
  Nginx plain(site_);
  ASSERT_TRUE(plain.Started());
  EXPECT_EQ(Download(BaseUrl(plain.Port())), "");
  EXPECT_EQ(ReadFile(LocalFile()), "the archive");
}

TEST_F(RealPeersTest, InterimAnswersOfNodeAreReadPast) {
  SETUP_REQUIRE_PEER(HavePeerProgram("node"), "node");
  NodeServer server(
      "response.writeProcessing();\n"
      "response.writeEarlyHints({link: '</style.css>; rel=preload; as=style'});\n"
      "response.writeHead(200, {'Content-Length': 2});\n"
      "response.end('ok');");
  ASSERT_TRUE(server.Started());
  EXPECT_EQ(Download(BaseUrl(server.Port())), "");
  EXPECT_EQ(ReadFile(LocalFile()), "ok");
  EXPECT_EQ(http_.ResponseText(), "HTTP/1.1 200 OK");
}

// Default squid and tinyproxy tunnel to port 443 only; squid answers for a server it
// cannot reach. Each says that the proxy refused or failed, with its status line.
TEST_F(RealPeersTest, AProxysRefusalIsTheProxys) {
  SETUP_REQUIRE_PEER(HavePeerProgram("squid") && HavePeerProgram("tinyproxy"),
                     "squid or tinyproxy");
  Squid squid;
  ASSERT_TRUE(squid.Started());
  TinyProxy tinyproxy(443);
  ASSERT_TRUE(tinyproxy.Started()) << tinyproxy.Log();
  const int nobody = RefusingPort();
  ExpectEach({
      {"squid, CONNECT to another port", squid.Port(), BaseUrl(nobody, "https"),
       "The proxy refused the connection to the download server: HTTP/1.1 403 Forbidden"},
      {"tinyproxy, CONNECT to another port", tinyproxy.Port(), BaseUrl(nobody, "https"),
       "The proxy refused the connection to the download server: HTTP/1.1 403 Access violation"},
      {"squid, server unreachable", squid.Port(), BaseUrl(nobody),
       "The proxy could not reach the download server: HTTP/1.1 503 Service Unavailable"},
  });
}

// tinyproxy's own answers, when it cannot reach the server or does not serve this
// computer, are the proxy's; the server's answers it passes on stay the server's, even
// one that names tinyproxy as its server, as the first answer on a connection (with
// tinyproxy's Via) or on one kept after it (passed on as the server sent it).
TEST_F(RealPeersTest, TinyproxysOwnAnswersAreTheProxys) {
  SETUP_REQUIRE_PEER(HavePeerProgram("tinyproxy"), "tinyproxy");
  TinyProxy serving;
  ASSERT_TRUE(serving.Started()) << serving.Log();
  TinyProxy refusing(0, TinyProxy::Clients::kNone);
  ASSERT_TRUE(refusing.Started()) << refusing.Log();
  const std::string namingTinyproxy =
      "HTTP/1.1 403 Forbidden\r\nServer: tinyproxy/1.11.1\r\nContent-Length: 0\r\n";
  ScriptedServer server({{"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n"},
                         {namingTinyproxy + "Connection: close\r\n\r\n", After::Close},
                         {namingTinyproxy + "\r\n"}});
  const int nobody = RefusingPort();
  ExpectEach({
      {"server unreachable", serving.Port(), BaseUrl(nobody),
       "The proxy could not reach the download server: HTTP/1.1 500 Unable to connect"},
      {"server unreachable, https", serving.Port(), BaseUrl(nobody, "https"),
       "The proxy could not reach the download server: HTTP/1.1 500 Unable to connect"},
      {"this computer not served", refusing.Port(), server.BaseUrl(),
       "The proxy refused the request: HTTP/1.0 403 Access denied"},
      {"this computer not served, https", refusing.Port(), BaseUrl(nobody, "https"),
       "The proxy refused the connection to the download server: HTTP/1.0 403 Access denied"},
      {"the server's 500", serving.Port(), server.BaseUrl(), "HTTP/1.1 500 Internal Server Error"},
      {"the server's 403 naming tinyproxy, kept connection", serving.Port(), server.BaseUrl(),
       "HTTP/1.1 403 Forbidden"},
      {"the server's 403 naming tinyproxy, new connection", serving.Port(), server.BaseUrl(),
       "HTTP/1.1 403 Forbidden"},
  });
  EXPECT_EQ(server.Connections(), 2);
}

}  // namespace
}  // namespace setup::test
