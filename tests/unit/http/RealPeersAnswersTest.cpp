// Answers as real servers and proxies send them in their usual set-ups: a static
// server that sends its precompressed copy whatever was asked, a server that hints
// before it answers, and proxies that refuse a tunnel or cannot reach the server.
#include <gtest/gtest.h>

#include "support/FixtureChecks.h"
#include "support/LoopbackListener.h"
#include "support/Peers.h"
#include "unit/http/DownloadFixture.h"

namespace setup::test {
namespace {

class RealPeersTest : public DownloadTest {
 protected:
  RealPeersTest() {
    std::filesystem::create_directories(Catalogue());
    WriteFile(Catalogue() / "main.zip", "the archive");
  }
  std::filesystem::path Catalogue() const { return site_ / "catalogus" / "korvane"; }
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
  struct Case {
    const char* what;
    int proxyPort;
    std::string url;
    std::string message;
  };
  const Case cases[] = {
      {"squid, CONNECT to another port", squid.Port(), BaseUrl(nobody, "https"),
       "The proxy refused the connection to the download server: HTTP/1.1 403 Forbidden"},
      {"tinyproxy, CONNECT to another port", tinyproxy.Port(), BaseUrl(nobody, "https"),
       "The proxy refused the connection to the download server: HTTP/1.1 403 Access violation"},
      {"squid, server unreachable", squid.Port(), BaseUrl(nobody),
       "The proxy could not reach the download server: HTTP/1.1 503 Service Unavailable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    http_.ProxyParams.ProxyServer = "127.0.0.1";
    http_.ProxyParams.ProxyPort = c.proxyPort;
    EXPECT_EQ(Download(c.url), c.message);
    EXPECT_EQ(ReadFile(LocalFile()), "");
  }
}

}  // namespace
}  // namespace setup::test
