// What the server or proxy sees of a download: the request bytes, the connections,
// the cookies sent back, and what happens before anything is sent.
#include <gtest/gtest.h>

#include "platform/base/Exception.h"
#include "platform/base/Translate.h"
#include "support/LoopbackListener.h"
#include "transfer/GetFile.h"
#include "unit/http/DownloadFixture.h"
#include "unit/http/ScriptedServer.h"

namespace setup::test {
namespace {

using After = ScriptedReply::After;

// A complete answer whose two body bytes match its Content-Length, so the client can keep the
// connection for the next request, as the KeptOpen case shows.
const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
// Every request in this file ends with these headers in this order; the tests compare whole
// request bytes, so any change in order, spelling or agent string breaks each of them.
const std::string kHeaderTail =
    "Accept: text/html, */*\r\n"
    "Accept-Encoding: identity\r\n"
    "User-Agent: Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1)\r\n";

using GetFileRequestTest = DownloadTest;

// A direct request puts only the path in the request line (the base URL's path joined with the
// file name) and the server's address with its port in Host.
TEST_F(GetFileRequestTest, DirectRequestIsOriginFormWithFixedHeaders) {
  ScriptedServer server({{kOk}});
  GetFile(http_, files_, server.BaseUrl(), "main.zip", kLocalPath);

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].bytes,
            "GET /catalogus/korvane/main.zip HTTP/1.1\r\n"
            "Host: 127.0.0.1:" +
                std::to_string(server.Port()) + "\r\n" + kHeaderTail + "\r\n");
  // After the download the request object still holds kDownloadUserAgent, and the response keeps
  // the whole status line as its text and the number as its code.
  EXPECT_EQ(http_.Request.UserAgent, kDownloadUserAgent);
  EXPECT_EQ(http_.ResponseCode(), 200);
  EXPECT_EQ(http_.ResponseText(), "HTTP/1.1 200 OK");
}

// One base URL with the request line and Host header a proxy must receive for it; name becomes the
// test's name through the instantiation's last argument.
struct ProxyCase {
  const char* name;
  const char* baseUrl;
  const char* requestLine;
  const char* host;
};

// Lets gtest show a failing parameter by its name instead of the struct's raw bytes.
void PrintTo(const ProxyCase& c, std::ostream* os) {
  *os << c.name;
}

class GetFileProxyTest : public DownloadTest, public ::testing::WithParamInterface<ProxyCase> {};

// The scripted server stands in for the proxy, so the request arrives as the proxy
// would receive it.
TEST_P(GetFileProxyTest, ProxyGetsAbsoluteUrlAndHostOfDownloadServer) {
  ScriptedServer proxy({{kOk}});
  // With a proxy set, the request goes to the scripted server whatever host the base URL names.
  http_.ProxyParams.ProxyServer = "127.0.0.1";
  http_.ProxyParams.ProxyPort = proxy.Port();
  GetFile(http_, files_, GetParam().baseUrl, "main.zip", kLocalPath);

  const auto requests = proxy.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].bytes, std::string(GetParam().requestLine) +
                                   "\r\nHost: " + GetParam().host + "\r\n" + kHeaderTail + "\r\n");
}

// Without a port in the base URL, neither the request line nor Host carries one; any other port is
// kept in both.
INSTANTIATE_TEST_SUITE_P(
    Ports, GetFileProxyTest,
    ::testing::Values(ProxyCase{"DefaultPort", "http://downloads.example/catalogus/korvane/",
                                "GET http://downloads.example/catalogus/korvane/main.zip HTTP/1.1",
                                "downloads.example"},
                      ProxyCase{
                          "OtherPort", "http://downloads.example:8080/catalogus/korvane/",
                          "GET http://downloads.example:8080/catalogus/korvane/main.zip HTTP/1.1",
                          "downloads.example:8080"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// An IPv6 literal keeps its brackets in the URL and the Host header and loses them at
// the resolver, in the base URL and in the proxy setting alike.
TEST_F(GetFileRequestTest, IPv6LiteralsInBaseUrlAndProxy) {
  // Three answers for three downloads: one direct, two through the proxy. The server does not
  // listen when the machine has no IPv6 loopback, and the test is then skipped.
  ScriptedServer server({{kOk}, {kOk}, {kOk}}, ScriptedServer::Family::IPv6);
  if (!server.Listening()) GTEST_SKIP() << "no IPv6 loopback";
  const std::string authority = "[::1]:" + std::to_string(server.Port());
  GetFile(http_, files_, server.BaseUrl(), "main.zip", kLocalPath);
  // The proxy is given once with brackets and once without; both must reach [::1] at the server's
  // port, while the fe80 address appears only inside the request.
  for (const char* proxy : {"[::1]", "::1"}) {
    http_.ProxyParams.ProxyServer = proxy;
    http_.ProxyParams.ProxyPort = server.Port();
    GetFile(http_, files_, "http://[fe80::1]:81/catalogus/korvane/", "main.zip", kLocalPath);
  }

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].bytes, "GET /catalogus/korvane/main.zip HTTP/1.1\r\nHost: " + authority +
                                   "\r\n" + kHeaderTail + "\r\n");
  for (int i : {1, 2}) {
    EXPECT_EQ(requests[i].bytes,
              "GET http://[fe80::1]:81/catalogus/korvane/main.zip HTTP/1.1\r\nHost: "
              "[fe80::1]:81\r\n" +
                  kHeaderTail + "\r\n");
  }
}

// Only cookies a browser would keep and send back over plain HTTP: not an expired one,
// another site's, or one meant for TLS only.
TEST_F(GetFileRequestTest, CookiesSetByServerAreSentBack) {
  ScriptedServer server({{"HTTP/1.1 200 OK\r\nSet-Cookie: session=abc; Path=/; HttpOnly\r\n"
                          "Set-Cookie: gone=1; Max-Age=0\r\n"
                          "Set-Cookie: old=1; Expires=Thu, 01 Jan 1970 00:00:01 GMT\r\n"
                          "Set-Cookie: other=1; Domain=example.com\r\n"
                          "Set-Cookie: tls=1; Secure\r\n"
                          "set-cookie2: lang=nl\r\nContent-Length: 0\r\n\r\n"},
                         {kOk}});
  GetFile(http_, files_, server.BaseUrl(), "DelZip179.dll", "C:\\KORVANEMAIN\\DelZip179.dll");
  GetFile(http_, files_, server.BaseUrl(), "main.zip", kLocalPath);

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The jar is empty when the first request is sent, so it carries no cookie.
  EXPECT_EQ(requests[0].bytes.find("Cookie"), std::string::npos);
  // The Cookie header follows the fixed headers as the last one, its pairs joined by "; " in the
  // order they were set.
  EXPECT_NE(requests[1].bytes.find(kHeaderTail + "Cookie: session=abc; lang=nl\r\n\r\n"),
            std::string::npos)
      << requests[1].bytes;
}

// connectionOfSecond is the server's count of the connection the second request arrives on: 1 when
// the first one was reused, 2 when a new one was opened.
struct ConnectionCase {
  const char* name;
  ScriptedReply first;
  int connectionOfSecond;
};

void PrintTo(const ConnectionCase& c, std::ostream* os) {
  *os << c.name;
}

class GetFileConnectionTest : public DownloadTest,
                              public ::testing::WithParamInterface<ConnectionCase> {};

// More than two requests can arrive when one is sent again, so the one checked is the last.
TEST_P(GetFileConnectionTest, SecondDownloadUsesConnectionOnlyWhileKeptOpen) {
  ScriptedServer server({GetParam().first, {kOk}});
  GetFile(http_, files_, server.BaseUrl(), "DelZip179.dll", "C:\\KORVANEMAIN\\DelZip179.dll");
  GetFile(http_, files_, server.BaseUrl(), "main.zip", kLocalPath);

  const auto requests = server.Requests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests.back().connection, GetParam().connectionOfSecond);
  EXPECT_EQ(ReadFile(LocalFile()), "ok");
}

// "Connection:  Close " with blanks and a capital must still end the connection, so the value is
// matched without regard to blanks around it or case. BodyUntilClose has no length, so its body
// ends only with the close.
INSTANTIATE_TEST_SUITE_P(
    Answers, GetFileConnectionTest,
    ::testing::Values(
        ConnectionCase{"KeptOpen", {kOk}, 1},
        // The client hangs up itself: the server here would keep the connection.
        ConnectionCase{"ConnectionClose",
                       {"HTTP/1.1 200 OK\r\nConnection:  Close \r\nContent-Length: 2\r\n\r\nok"},
                       2},
        ConnectionCase{"BodyUntilClose", {"HTTP/1.1 200 OK\r\n\r\nok", After::Close}, 2},
        // A server that drops a kept connection unannounced costs nothing but a new one.
        ConnectionCase{"DroppedWhileIdle", {kOk, After::Close}, 2},
        // ... and so does one that drops it just as the next request arrives: the
        // request is sent again on a new connection.
        ConnectionCase{"DroppedAsRequestArrives", {kOk, After::DropNextRequest}, 2}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A missing folder, a path naming the install folder itself, and an unknown drive. The file is
// opened before any connection, so the server never sees one, and the message quotes the path as
// given.
TEST_F(GetFileRequestTest, FileThatCannotBeCreatedFailsBeforeAnythingIsSent) {
  ScriptedServer server({{kOk}});
  for (const char* localPath : {"C:\\MISSING\\main.zip", "C:\\KORVANEMAIN", "Q:\\main.zip"}) {
    try {
      GetFile(http_, files_, server.BaseUrl(), "main.zip", localPath);
      ADD_FAILURE() << localPath;
    } catch (const EFCreateError& error) {
      EXPECT_EQ(error.Message(), std::string("Cannot create file ") + localPath);
    }
  }
  EXPECT_EQ(server.Connections(), 0);
}

// An empty proxy means a direct connection, and ProxyPort is then set to 0.
struct SocketCase {
  const char* name;
  std::string baseUrl;
  std::string message;
  std::string proxy = "";  // the proxy server, port 3128, when there is one
};

void PrintTo(const SocketCase& c, std::ostream* os) {
  *os << c.name;
}

class GetFileSocketTest : public DownloadTest, public ::testing::WithParamInterface<SocketCase> {};

// The file is emptied before connecting, so a failed connection leaves it existing but empty
// rather than holding the earlier run's bytes.
TEST_P(GetFileSocketTest, NoConnectionLeavesEmptiedFile) {
  http_.ProxyParams.ProxyServer = GetParam().proxy;
  http_.ProxyParams.ProxyPort = GetParam().proxy.empty() ? 0 : 3128;
  WriteFile(LocalFile(), "left from an earlier run");
  try {
    GetFile(http_, files_, GetParam().baseUrl, "main.zip", kLocalPath);
    ADD_FAILURE() << "no error";
  } catch (const EIdSocketError& error) {
    EXPECT_EQ(error.Message(), GetParam().message);
  }
  EXPECT_TRUE(std::filesystem::exists(LocalFile()));
  EXPECT_EQ(ReadFile(LocalFile()), "");
}

// Each message is a socket error number, CR LF, then the text. The .invalid names never resolve;
// when the proxy's name fails the message names the proxy, for https just as for http.
INSTANTIATE_TEST_SUITE_P(
    Failures, GetFileSocketTest,
    ::testing::Values(
        SocketCase{"Refused", "http://127.0.0.1:" + std::to_string(RefusingPort()) + "/",
                   "Socket Error # 10061\r\nConnection refused."},
        SocketCase{"HostNotFound", "http://downloads.invalid/catalogus/korvane/",
                   "Socket Error # 11001\r\nHost not found."},
        // The user typed the proxy's name; the server's may be right.
        SocketCase{"ProxyNotFound", "http://127.0.0.1/catalogus/korvane/",
                   "Socket Error # 11001\r\nProxy server not found.", "proxy.invalid"},
        SocketCase{"ProxyNotFoundForHttps", "https://127.0.0.1/catalogus/korvane/",
                   "Socket Error # 11001\r\nProxy server not found.", "proxy.invalid"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Texts of the platform and of GetFile are looked up when the failure is raised, in
// the language chosen by then.
TEST_F(GetFileRequestTest, FailureTextsAreTranslatedWhenRaised) {
  // Only these three texts are translated and any other comes back unchanged. The UTF-8 bytes for
  // é are split from the next literal so the letters after them are not read as more hex digits.
  SetTranslationFunction([](std::string_view text) {
    if (text == "HTTP Error:") return std::string("Erreur HTTP :");
    if (text == "Connection refused.")
      return std::string(
          "Connexion refus\xc3\xa9"
          "e.");
    if (text == "Cannot create file %s")
      return std::string(
          "Impossible de cr\xc3\xa9"
          "er %s");
    return std::string(text);
  });
  // A 204 answer fails the download; its message is the translated prefix, the code, ": " and the
  // status line.
  ScriptedServer server({{"HTTP/1.1 204 No Content\r\n\r\n"}});
  const std::string refused = "http://127.0.0.1:" + std::to_string(RefusingPort()) + "/";
  const std::pair<std::string, std::string> cases[] = {
      {server.BaseUrl(), "Erreur HTTP :204: HTTP/1.1 204 No Content"},
      {refused,
       "Socket Error # 10061\r\nConnexion refus\xc3\xa9"
       "e."},
  };
  for (const auto& [baseUrl, message] : cases) {
    try {
      GetFile(http_, files_, baseUrl, "main.zip", kLocalPath);
      ADD_FAILURE() << baseUrl;
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message(), message);
    }
  }
  // The translated pattern keeps %s, which is filled with the path after translation.
  try {
    GetFile(http_, files_, server.BaseUrl(), "main.zip", "C:\\MISSING\\main.zip");
    ADD_FAILURE() << "created";
  } catch (const EFCreateError& error) {
    EXPECT_EQ(error.Message(),
              "Impossible de cr\xc3\xa9"
              "er C:\\MISSING\\main.zip");
  }
  // Restores the untranslated texts so later tests see the English messages.
  SetTranslationFunction({});
}

}  // namespace
}  // namespace setup::test
