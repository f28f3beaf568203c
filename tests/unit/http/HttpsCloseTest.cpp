// Downloads over TLS from servers that close the connection after their answer, as
// servers, CDNs and load balancers without keep-alive do: a scripted peer that sends an
// answer and its close in one write while the client waits, so that both arrive
// together every time, and nginx with keep-alive switched off (and on, to compare); and
// a server that falls silent after the handshake.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/base/Exception.h"
#include "support/FixtureChecks.h"
#include "support/TlsPeers.h"
#include "transfer/GetFile.h"
#include "unit/http/DownloadFixture.h"

namespace setup::test {
namespace {

// Some tens of kilobytes, in several TLS records, that fit the socket buffers at once.
const std::string kBody = [] {
  std::string bytes;
  for (int i = 0; bytes.size() < 40000; ++i) bytes += std::to_string(i * 7919 % 100003) + ',';
  return bytes;
}();

class HttpsCloseTest : public DownloadTest {
 protected:
  TestCa ca_;
  TrustedCa trusted_{ca_};
};

struct CloseCase {
  const char* name;
  std::string head;
  TlsEnd end;
  std::string message;  // empty: the download succeeds
  std::string file;
};

void PrintTo(const CloseCase& c, std::ostream* os) {
  *os << c.name;
}

std::string Sized(std::size_t length) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) +
         "\r\nConnection: close\r\n\r\n";
}

std::string Chunked(const std::string& body) {
  std::string bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
  for (std::size_t at = 0; at < body.size(); at += 7000) {
    const std::string piece = body.substr(at, 7000);
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    bytes += size + piece + "\r\n";
  }
  return bytes + "0\r\n\r\n";
}

const CloseCase kCloses[] = {
    {"SizedWithCloseNotify", Sized(kBody.size()) + kBody, TlsEnd::CloseNotify, "", kBody},
    {"SizedWithBareClose", Sized(kBody.size()) + kBody, TlsEnd::BareClose, "", kBody},
    {"ChunkedWithCloseNotify", Chunked(kBody), TlsEnd::CloseNotify, "", kBody},
    {"ChunkedWithBareClose", Chunked(kBody), TlsEnd::BareClose, "", kBody},
    {"UntilCloseNotify", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + kBody,
     TlsEnd::CloseNotify, "", kBody},
    // Without TLS's notice nobody can tell this from a line cut by an attacker.
    {"UntilBareClose", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + kBody, TlsEnd::BareClose,
     "The server's connection was cut off after " + std::to_string(kBody.size()) +
         " bytes, without its notice that the answer was complete.",
     kBody},
    {"SizedCutShort", Sized(kBody.size() + 10) + kBody, TlsEnd::CloseNotify,
     "The server closed the connection after " + std::to_string(kBody.size()) + " of " +
         std::to_string(kBody.size() + 10) + " bytes.",
     kBody},
    // Cut 100 bytes into the second chunk, behind its size line "1b58\r\n".
    {"ChunkedCutShort",
     Chunked(kBody).substr(0, Chunked(kBody).find("\r\n\r\n") + 4 + 6 + 7000 + 2 + 6 + 100),
     TlsEnd::BareClose, "The server closed the connection before the end of the chunked answer.",
     kBody.substr(0, 7100)},
    {"NotFoundThenClose",
     "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found",
     TlsEnd::CloseNotify, "HTTP/1.1 404 Not Found", ""},
    {"NotFoundUntilBareClose", "HTTP/1.1 404 Not Found\r\n\r\n<html>not here</html>",
     TlsEnd::BareClose, "HTTP/1.1 404 Not Found", ""},
};

class HttpsOneWriteCloseTest : public HttpsCloseTest,
                               public ::testing::WithParamInterface<CloseCase> {};

TEST_P(HttpsOneWriteCloseTest, AnswerAndCloseArrivingTogether) {
  SETUP_REQUIRE_PEER(HavePeerProgram("openssl"), "openssl");
  const CloseCase& c = GetParam();
  ScriptedTlsServer server(ca_.Issue("server", "DNS:localhost"), {{c.head, c.end}});
  ASSERT_TRUE(server.Listening());
  http_.OnWaiting = [&](TIdHTTP&) { server.Release(); };
  WriteFile(LocalFile(), "left from an earlier run");

  EXPECT_EQ(Download("https://localhost:" + std::to_string(server.Port()) + "/catalogus/korvane/"),
            c.message);
  EXPECT_EQ(ReadFile(LocalFile()), c.file);
  EXPECT_EQ(server.Requests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Closes, HttpsOneWriteCloseTest, ::testing::ValuesIn(kCloses),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// After an answer that closes the connection the next request goes out on a new one,
// however the close was sent.
TEST_F(HttpsCloseTest, NextDownloadAfterACloseOpensANewConnection) {
  SETUP_REQUIRE_PEER(HavePeerProgram("openssl"), "openssl");
  ScriptedTlsServer server(ca_.Issue("server", "DNS:localhost"),
                           {{Sized(kBody.size()) + kBody, TlsEnd::BareClose},
                            {Sized(5) + "again", TlsEnd::CloseNotify},
                            {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nkept", TlsEnd::KeepOpen},
                            {Sized(4) + "last", TlsEnd::CloseNotify}});
  ASSERT_TRUE(server.Listening());
  http_.OnWaiting = [&](TIdHTTP&) { server.Release(); };
  const std::string base = "https://localhost:" + std::to_string(server.Port()) + "/";
  std::vector<std::string> files;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Download(base), "") << i;
    files.push_back(ReadFile(LocalFile()));
  }
  EXPECT_EQ(files, (std::vector<std::string>{kBody, "again", "kept", "last"}));
  EXPECT_EQ(server.Connections(), 3);
}

// A server that says nothing once the handshake is done is given up, with the message of
// a stalled peer, once the wait for its answer has passed.
TEST_F(HttpsCloseTest, SilentServerAfterTheHandshakeIsGivenUp) {
  SETUP_REQUIRE_PEER(HavePeerProgram("openssl"), "openssl");
  // Never released: the reply waits for ever.
  ScriptedTlsServer server(ca_.Issue("server", "DNS:localhost"), {{Sized(2) + "ok"}});
  ASSERT_TRUE(server.Listening());
  // The handshake's waits keep the fixture's read limit, which a loaded machine needs;
  // the silence after it ends at the answer's limit, long enough for the request to
  // reach the server.
  http_.StallLimits.AnswerHeadMs = 2000;
  EXPECT_EQ(Download("https://localhost:" + std::to_string(server.Port()) + "/"),
            "The server stopped sending; the download was given up.");
  EXPECT_EQ(server.Requests().size(), 1u);
}

// nginx with keep-alive keeps one connection for every download; without it, it answers
// every request with "Connection: close", then its closing notice and the close.
struct KeepAliveCase {
  const char* name;
  const char* settings;
  int connections;
};

void PrintTo(const KeepAliveCase& c, std::ostream* os) {
  *os << c.name;
}

class NginxKeepAliveTest : public HttpsCloseTest,
                           public ::testing::WithParamInterface<KeepAliveCase> {
 protected:
  NginxKeepAliveTest() {
    for (const char* folder : {"catalogus/korvane", "chunked"}) {
      std::filesystem::create_directories(site_ / folder);
      WriteFile(site_ / folder / "main.zip", archive_);
      WriteFile(site_ / folder / "DelZip179.dll", engine_);
    }
  }

  std::string Fetch(const std::string& folder, const char* name) {
    return Download("https://localhost:" + std::to_string(server_->Port()) + "/" + folder + "/",
                    name);
  }

  // Three megabytes, as a real main.zip, and a small engine.
  const std::string archive_ = [] {
    std::string bytes;
    for (int i = 0; bytes.size() < 3 * 1024 * 1024; ++i) bytes += std::to_string(i * 31) + ' ';
    return bytes;
  }();
  const std::string engine_ = std::string(100, 'e');
  TempDir site_;
  std::unique_ptr<NginxTls> server_;
};

TEST_P(NginxKeepAliveTest, SizedChunkedMissingAndInARow) {
  SETUP_REQUIRE_PEER(HavePeerProgram("openssl") && HavePeerProgram("nginx"), "openssl or nginx");
  // The sub filter drops the length of what it passes: nginx then sends it chunked.
  server_ =
      std::make_unique<NginxTls>(site_.Path(), ca_.Issue("server", "DNS:localhost"),
                                 std::string(GetParam().settings) +
                                     "    location /chunked/ {\n      sub_filter 'no such text' "
                                     "'x';\n      sub_filter_types *;\n    }\n");
  ASSERT_TRUE(server_->Started());
  int connections = 0;
  http_.OnExchange = [&](TIdHTTP&, const TIdHTTPExchange& e) {
    connections += e.ReusedConnection ? 0 : 1;
  };

  struct Step {
    const char* folder;
    const char* name;
    std::string message;
    const std::string& file;
  };
  const std::string none;
  const Step steps[] = {
      {"catalogus/korvane", "DelZip179.dll", "", engine_},
      {"catalogus/korvane", "main.zip", "", archive_},
      {"chunked", "main.zip", "", archive_},
      {"catalogus/korvane", "upgrade.zip", "HTTP/1.1 404 Not Found", none},
      {"catalogus/korvane", "main.zip", "", archive_},
      {"chunked", "DelZip179.dll", "", engine_},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(Fetch(step.folder, step.name), step.message) << step.folder << step.name;
    EXPECT_TRUE(ReadFile(LocalFile()) == step.file) << step.folder << step.name;
  }
  EXPECT_EQ(connections, GetParam().connections);
  const std::string log = server_->AccessLog(6);
  EXPECT_NE(log.find("GET /chunked/main.zip HTTP/1.1|"), std::string::npos) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 6) << log;
}

INSTANTIATE_TEST_SUITE_P(KeepAlive, NginxKeepAliveTest,
                         ::testing::Values(KeepAliveCase{"Off", "    keepalive_timeout 0;\n", 6},
                                           KeepAliveCase{"On", "", 1}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace setup::test
