// The client's own rules: work nesting, status codes read from status lines, URLs,
// and the text settings a translation walker reaches by name.
#include <gtest/gtest.h>

#include <boost/asio/error.hpp>

#include "platform/base/Exception.h"
#include "platform/http/CookieJar.h"
#include "platform/http/HttpUrl.h"
#include "platform/http/IdHTTP.h"
#include "platform/http/SocketError.h"
#include "platform/http/StatusLine.h"
#include "unit/http/WorkRecorder.h"

namespace setup::test {
namespace {

TEST(IdHTTPWork, OnlyOutermostLevelIsReportedAndCountsRunFromItsBegin) {
  TIdHTTP http;
  WorkRecorder recorder(http, false);
  http.DoWork(TWorkMode::wmRead, 9);  // outside any level: nothing
  http.BeginWork(TWorkMode::wmRead, 10);
  http.DoWork(TWorkMode::wmRead, 3);
  http.BeginWork(TWorkMode::wmRead, 20);
  http.DoWork(TWorkMode::wmRead, 4);
  http.EndWork(TWorkMode::wmRead);
  http.DoWork(TWorkMode::wmRead, 1);
  http.EndWork(TWorkMode::wmRead);
  http.EndWork(TWorkMode::wmRead);  // unbalanced end: nothing
  http.BeginWork(TWorkMode::wmRead, 0);
  http.DoWork(TWorkMode::wmRead, 2);
  http.EndWork(TWorkMode::wmRead);
  EXPECT_EQ(recorder.Events(), "begin 10;work 3;work 7;work 8;end;begin 0;work 2;end");
}

TEST(IdHTTPStatusLine, CodeIsSecondWordWhenItIsANumber) {
  const std::pair<const char*, int> cases[] = {
      {"HTTP/1.1 200 OK", 200},
      {"HTTP/1.0 404 Not Found", 404},
      {"HTTP/1.1 204", 204},
      {"HTTP/1.1 OK", -1},
      {"HTTP/1.1  200 OK", -1},
      {"HTTP/1.1 20x OK", -1},
      {"HTTP/1.1", -1},
      {"", -1},
      {"HTTP/1.1 99999999999 Big", -1},
  };
  for (const auto& [line, code] : cases) EXPECT_EQ(ResponseCodeOf(line), code) << line;
}

TEST(IdHTTPUrl, PartsOfDownloadUrls) {
  struct Case {
    const char* url;
    bool tls;
    const char* host;
    const char* hostName;
    int port;
    const char* path;
    const char* hostHeader;
    const char* authority;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8642/catalogus/korvane/main.zip", false, "127.0.0.1", "127.0.0.1", 8642,
       "/catalogus/korvane/main.zip", "127.0.0.1:8642", "127.0.0.1:8642"},
      {"HTTP://www.example.be/catalogus/korvane/x%20y", false, "www.example.be", "www.example.be",
       80, "/catalogus/korvane/x%20y", "www.example.be", "www.example.be:80"},
      {"http://www.example.be:80/a", false, "www.example.be", "www.example.be", 80, "/a",
       "www.example.be", "www.example.be:80"},
      {"http://[::1]:81/a", false, "[::1]", "::1", 81, "/a", "[::1]:81", "[::1]:81"},
      {"http://[fe80::1]/a", false, "[fe80::1]", "fe80::1", 80, "/a", "[fe80::1]", "[fe80::1]:80"},
      {"http://host", false, "host", "host", 80, "/", "host", "host:80"},
      {"https://www.example.be/catalogus/korvane/", true, "www.example.be", "www.example.be", 443,
       "/catalogus/korvane/", "www.example.be", "www.example.be:443"},
      {"HTTPS://www.example.be:80/a", true, "www.example.be", "www.example.be", 80, "/a",
       "www.example.be:80", "www.example.be:80"},
      {"https://[::1]:8443/a", true, "[::1]", "::1", 8443, "/a", "[::1]:8443", "[::1]:8443"},
  };
  for (const auto& c : cases) {
    const auto url = ParseHttpUrl(c.url);
    ASSERT_TRUE(url) << c.url;
    EXPECT_EQ(url->tls, c.tls) << c.url;
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->HostName(), c.hostName);
    EXPECT_EQ(url->port, c.port);
    EXPECT_EQ(url->path, c.path);
    EXPECT_EQ(url->HostHeader(), c.hostHeader);
    EXPECT_EQ(url->Authority(), c.authority);
  }
  for (const char* bad :
       {"ftp://host/", "http:///path", "http://host:/", "http://host:99999/", "http://host:8x/",
        "https://", "http://[::1/", "http://[nohost]/", "http://[::1]x/"}) {
    EXPECT_FALSE(ParseHttpUrl(bad)) << bad;
  }
}

// However many cookies a server sets, the jar and the Cookie header stay small; what
// does not fit is dropped, and a cookie set again replaces the one it names.
TEST(IdHTTPCookies, JarKeepsWhatFitsItsBounds) {
  CookieJar jar;
  jar.Store("Host.example", "a=1; Path=/");
  jar.Store("host.example", " b = 2 ");
  jar.Store("host.example", "a=3");
  jar.Store("other.example", "c=4");
  jar.Store("host.example", "no value");
  jar.Store("host.example", "=anonymous");
  EXPECT_EQ(jar.CookieHeader("HOST.example"), "a=3; b = 2");
  EXPECT_EQ(jar.CookieHeader("other.example"), "c=4");

  jar.Store("host.example", "big=" + std::string(CookieJar::kMaxCookieBytes, 'x'));
  EXPECT_EQ(jar.CookieHeader("host.example"), "a=3; b = 2");

  CookieJar many;
  for (int i = 0; i < 200; ++i) many.Store("h", "n" + std::to_string(i) + "=v");
  const std::string header = many.CookieHeader("h");
  EXPECT_EQ(std::count(header.begin(), header.end(), '='), int(CookieJar::kMaxCookies));
  // A known name is still replaced when the jar is full.
  many.Store("h", "n0=w");
  EXPECT_TRUE(many.CookieHeader("h").starts_with("n0=w; n1=v")) << many.CookieHeader("h");

  CookieJar heavy;
  const std::string kilobyte(1000, 'k');
  for (int i = 0; i < 20; ++i) heavy.Store("h", "n" + std::to_string(i) + "=" + kilobyte);
  EXPECT_LE(heavy.CookieHeader("h").size(), CookieJar::kMaxJarBytes + 2 * CookieJar::kMaxCookies);
  EXPECT_NE(heavy.CookieHeader("h").find("n7="), std::string::npos);
  EXPECT_EQ(heavy.CookieHeader("h").find("n8="), std::string::npos);
}

TEST(IdHTTPSocketError, SystemErrorsReadAsWindowsSocketsErrors) {
  const std::pair<boost::system::error_code, std::string> cases[] = {
      {boost::asio::error::connection_refused, "Socket Error # 10061\r\nConnection refused."},
      {boost::asio::error::network_unreachable, "Socket Error # 10051\r\nNetwork is unreachable."},
      {boost::asio::error::connection_reset, "Socket Error # 10054\r\nConnection reset by peer."},
      {boost::asio::error::timed_out, "Socket Error # 10060\r\nConnection timed out."},
      {boost::asio::error::host_unreachable, "Socket Error # 10065\r\nNo route to host."},
      {boost::asio::error::host_not_found, "Socket Error # 11001\r\nHost not found."},
      {boost::asio::error::host_not_found_try_again, "Socket Error # 11001\r\nHost not found."},
  };
  for (const auto& [error, message] : cases) {
    try {
      RaiseSocketError(error);
    } catch (const EIdSocketError& raised) {
      EXPECT_EQ(raised.Message(), message);
    }
  }
}

TEST(IdHTTPSettings, TextSettingsByPath) {
  TIdHTTP http;
  const auto& settings = TIdHTTP::TextSettings();
  EXPECT_EQ(settings.Names(), (std::vector<std::string>{"Request.Accept", "Request.UserAgent",
                                                        "ProxyParams.ProxyServer"}));
  EXPECT_EQ(settings.Get(http, "Request.Accept"), "text/html, */*");
  EXPECT_EQ(settings.Get(http, "Request.UserAgent"), "Mozilla/3.0 (compatible; Indy Library)");
  EXPECT_EQ(settings.Get(http, "ProxyParams.ProxyServer"), "");
  EXPECT_EQ(http.ProxyParams.ProxyPort, 0);

  settings.Set(http, "ProxyParams.ProxyServer", "proxy.local");
  EXPECT_EQ(http.ProxyParams.ProxyServer, "proxy.local");
  settings.Set(http, "Request.UserAgent", "Korvane");
  EXPECT_EQ(http.Request.UserAgent, "Korvane");
  EXPECT_EQ(http.Request.Accept, "text/html, */*");
  EXPECT_THROW(settings.Set(http, "Request.Nothing", "x"), EUnknownSetting);
  EXPECT_THROW(settings.Get(http, "Request.Nothing"), EUnknownSetting);
}

}  // namespace
}  // namespace setup::test
