// Peers that never finish and proxies that fail: a status line, a header line, a body
// or a tunnel's answer trickled one byte at a time ends with the too-slow text once its
// limit is passed, and one that goes silent with the stopped-sending text (limits
// shortened for the test, the waits themselves real); a body slow but steady is not
// cut; a proxy's faults are named as the proxy's; a proxy port outside 1..65535 is
// refused before anything goes out.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/base/Exception.h"
#include "support/FixtureChecks.h"
#include "support/Peers.h"
#include "support/TlsPeers.h"
#include "transfer/GetFile.h"
#include "unit/http/DownloadFixture.h"
#include "unit/http/ScriptedServer.h"

namespace setup::test {
namespace {

using After = ScriptedReply::After;
using namespace std::chrono_literals;

const std::string kServerStopped = "The server stopped sending; the download was given up.";
const std::string kProxyStopped = "The proxy stopped sending; the download was given up.";
const std::string kServerSlow = "The server sends too slowly; the download was given up.";
const std::string kProxySlow = "The proxy sends too slowly; the download was given up.";

std::vector<std::string> OneByOne(const std::string& text) {
  std::vector<std::string> pieces;
  for (const char c : text) pieces.emplace_back(1, c);
  return pieces;
}

class StallTest : public DownloadTest {
 protected:
  StallTest() {
    // Two seconds instead of a minute, twenty times the trickle's pace; every single
    // wait could last far longer.
    http_.StallLimits = {2000, 2000, 2000, 2000, 1024};
  }
};

struct TrickleCase {
  const char* name;
  std::string before;  // sent at once
  std::string trickled;
  bool viaProxy;  // the URL is https and the scripted peer plays the proxy
  std::string message;
};

void PrintTo(const TrickleCase& c, std::ostream* os) {
  *os << c.name;
}

const TrickleCase kTrickles[] = {
    {"StatusLine", "", "HTTP/1.1 200 " + std::string(80, 'O'), false, kServerSlow},
    {"HeaderLine", "HTTP/1.1 200 OK\r\n", "X-Slow: " + std::string(80, 'x'), false, kServerSlow},
    {"Body", "HTTP/1.1 200 OK\r\nContent-Length: 1048576\r\n\r\n", std::string(80, 'b'), false,
     kServerSlow},
    {"ChunkedBody", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
     "1\r\nb\r\n1\r\nb\r\n1\r\nb\r\n1\r\nb\r\n1\r\nb\r\n1\r\nb\r\n1\r\nb\r\n1\r\nb\r\n1\r\nb\r\n1"
     "\r\nb\r\n1\r\nb\r\n1\r\nb\r\n1\r\nb\r\n1\r\nb\r\n",
     false, kServerSlow},
    // A burst does not pay for the trickle after it.
    {"FastThenTrickle",
     "HTTP/1.1 200 OK\r\nContent-Length: 1048576\r\n\r\n" + std::string(64 * 1024, 'f'),
     std::string(80, 'b'), false, kServerSlow},
    {"TunnelAnswer", "HTTP/1.1 200 ", std::string(80, 'C'), true, kProxySlow},
    // A TLS record announced at 4 KiB whose bytes come one by one, through a tunnel: the
    // TLS layer takes them, and the client sees nothing of the answer arrive.
    {"Handshake", "HTTP/1.1 200 Connection established\r\n\r\n",
     std::string("\x16\x03\x03\x10\x00", 5) + std::string(80, 'h'), true, kServerStopped},
};

class TrickleLimitTest : public StallTest, public ::testing::WithParamInterface<TrickleCase> {};

TEST_P(TrickleLimitTest, EndsOnceItsLimitIsPassed) {
  const TrickleCase& c = GetParam();
  ScriptedReply reply{c.before, After::Close};
  reply.pieces = OneByOne(c.trickled);
  std::atomic<std::size_t> sent = 0;
  reply.beforePiece = [&](std::size_t piece) {
    sent = piece;
    std::this_thread::sleep_for(100ms);
  };
  ScriptedServer peer({reply});
  std::string url = peer.BaseUrl();
  if (c.viaProxy) {
    http_.ProxyParams.ProxyServer = "127.0.0.1";
    http_.ProxyParams.ProxyPort = peer.Port();
    url = "https://localhost:1/catalogus/korvane/";
  }
  EXPECT_EQ(Download(url), c.message);
  // Given up while the trickle went on, not at its end.
  EXPECT_LT(sent.load(), reply.pieces.size() - 1);
}

INSTANTIATE_TEST_SUITE_P(Trickles, TrickleLimitTest, ::testing::ValuesIn(kTrickles),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A peer that sends part of its answer and then nothing is told apart from a slow one,
// at whichever stage it falls silent.
TEST_F(StallTest, APeerThatFallsSilentStoppedSending) {
  struct Case {
    const char* what;
    std::string sent;
    bool viaProxy;
    std::string message;
  };
  const Case cases[] = {
      {"after its status line", "HTTP/1.1 200 OK\r\n", false, kServerStopped},
      {"in its body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", false, kServerStopped},
      {"in its chunked body", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc",
       false, kServerStopped},
      {"in the tunnel's answer", "HTTP/1.1 200 Conn", true, kProxyStopped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedServer peer({{c.sent, After::Stall}});
    std::string url = peer.BaseUrl();
    http_.ProxyParams.ProxyServer = c.viaProxy ? "127.0.0.1" : "";
    http_.ProxyParams.ProxyPort = c.viaProxy ? peer.Port() : 0;
    if (c.viaProxy) url = "https://localhost:1/catalogus/korvane/";
    EXPECT_EQ(Download(url), c.message);
  }
}

// More than the least amount in every window, though slowly: the download completes.
// Each piece alone is twice the least amount, and the window holds six gaps between
// pieces: only a machine that stops the peer for most of a window cuts it.
TEST_F(StallTest, SlowButSteadyBodyCompletes) {
  const std::string piece(2048, 's');
  constexpr std::size_t kPieces = 16;  // over two windows
  ScriptedReply reply{
      "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kPieces * piece.size()) + "\r\n\r\n"};
  reply.pieces.assign(kPieces, piece);
  reply.beforePiece = [](std::size_t) { std::this_thread::sleep_for(300ms); };
  ScriptedServer server({reply});
  EXPECT_EQ(Download(server.BaseUrl()), "");
  EXPECT_EQ(ReadFile(LocalFile()), std::string(kPieces * piece.size(), 's'));
}

struct ProxyFaultCase {
  const char* name;
  std::string answer;
  After after;
  std::string message;
};

void PrintTo(const ProxyFaultCase& c, std::ostream* os) {
  *os << c.name;
}

const ProxyFaultCase kProxyFaults[] = {
    {"StrayBytesAfterTunnelAnswer", "HTTP/1.1 200 Connection established\r\n\r\nstray",
     After::Stall, "Malformed answer from the proxy: data after the answer"},
    {"ClosedBeforeAnswering", "", After::Close,
     "The proxy closed the connection before the tunnel to the server was open."},
    {"ClosedInTunnelAnswer", "HTTP/1.1 200 Conn", After::Close,
     "The proxy closed the connection before the tunnel to the server was open."},
    {"ClosedAfterOpeningTunnel", "HTTP/1.1 200 Connection established\r\n\r\n", After::Close,
     "The proxy closed the tunnel before the secure connection with the server was set up."},
    {"BadLineEnd", "HTTP/1.1 200 Connection established\n\n", After::Stall,
     "Malformed answer from the proxy: line does not end in CR LF"},
};

class ProxyFaultTest : public StallTest, public ::testing::WithParamInterface<ProxyFaultCase> {};

TEST_P(ProxyFaultTest, NamedAsTheProxys) {
  const ProxyFaultCase& c = GetParam();
  ScriptedServer proxy({{c.answer, c.after}});
  http_.ProxyParams.ProxyServer = "127.0.0.1";
  http_.ProxyParams.ProxyPort = proxy.Port();
  EXPECT_EQ(Download("https://localhost:1/catalogus/korvane/"), c.message);
}

INSTANTIATE_TEST_SUITE_P(ProxyFaults, ProxyFaultTest, ::testing::ValuesIn(kProxyFaults),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A body cut short inside tinyproxy's tunnel: either end may have closed it. Nothing
// stalls here, and a loaded machine may take seconds to pass the bytes through the
// proxy: the limits are the shipped ones.
TEST_F(StallTest, BodyCutShortInsideATunnelSaysSo) {
  http_.StallLimits = TIdStallLimits{};
  http_.ReadTimeout = TIdHTTP().ReadTimeout;
  SETUP_REQUIRE_PEER(HavePeerProgram("openssl") && HavePeerProgram("tinyproxy"),
                     "openssl or tinyproxy");
  TestCa ca;
  TrustedCa trusted(ca);
  ScriptedTlsServer server(
      ca.Issue("server", "DNS:localhost"),
      {{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc", TlsEnd::CloseNotify}});
  TinyProxy proxy(server.Port());
  ASSERT_TRUE(proxy.Started()) << proxy.Log();
  http_.ProxyParams.ProxyServer = "127.0.0.1";
  http_.ProxyParams.ProxyPort = proxy.Port();
  http_.OnWaiting = [&](TIdHTTP&) { server.Release(); };
  const std::string message =
      Download("https://localhost:" + std::to_string(server.Port()) + "/catalogus/korvane/");
  EXPECT_EQ(message, "The connection through the proxy was closed after 3 of 100 bytes.");
  EXPECT_EQ(ReadFile(LocalFile()), "abc");
}

// Ports the system would wrap round (70000 is 4464) or not look up at all.
TEST_F(StallTest, ProxyPortOutsideItsRangeIsRefusedBeforeAnythingIsSent) {
  ScriptedServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}});
  for (const int port : {0, -1, 65536, 70000, 65536 + server.Port()}) {
    http_.ProxyParams.ProxyServer = "127.0.0.1";
    http_.ProxyParams.ProxyPort = port;
    WriteFile(LocalFile(), "left from an earlier run");
    EXPECT_EQ(Download(server.BaseUrl()), "The proxy port " + std::to_string(port) +
                                              " is not valid: it must lie between 1 and 65535.");
    EXPECT_EQ(ReadFile(LocalFile()), "");
  }
  EXPECT_EQ(server.Connections(), 0);
}

}  // namespace
}  // namespace setup::test
