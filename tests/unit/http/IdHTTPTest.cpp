// The client's own rules: work nesting, status codes read from status lines, URLs,
// a slow peer told from a silent one, and the text settings a translation walker
// reaches by name.
#include <gtest/gtest.h>

#include <boost/asio/error.hpp>

#include "platform/base/Exception.h"
#include "platform/http/CookieJar.h"
#include "platform/http/HttpUrl.h"
#include "platform/http/IdHTTP.h"
#include "platform/http/SocketError.h"
#include "platform/http/StallGuard.h"
#include "platform/http/StatusLine.h"
#include "unit/http/WorkRecorder.h"

namespace setup::test {
namespace {

// Counts add up from the outermost Begin across nested levels: 3, then 3+4=7 inside the inner
// level, then 7+1=8 after it. The inner Begin and End, with their total of 20, never reach the
// recorder. Work outside any level and an End with no open level are dropped. A new outermost
// Begin starts its count again from zero.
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

// The code is taken only when the second space-separated word is all digits and fits. A double
// space, a letter in the number, a missing word, an empty line or a number too large for an int
// (99999999999) each give -1, never a partial or wrapped value.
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

// The fields of each case, in order: whether the scheme is https, the host as written, the host
// without IPv6 brackets, the port, the path, the Host header value and the host:port authority.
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
  // The scheme is matched without regard to case and picks the default port: 80 or 443. An empty
  // path becomes "/", and percent escapes are kept as written. HostHeader leaves out the port only
  // when it equals the scheme's default, so HTTPS on port 80 keeps ":80". Authority carries the
  // port in every case.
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
  // Each is refused: another scheme, an empty host, a port that is empty, too large or not a
  // number, a bare scheme, an unclosed bracket, a bracketed host that is no IPv6 address, and text
  // between the closing bracket and the path.
  for (const char* bad :
       {"ftp://host/", "http:///path", "http://host:/", "http://host:99999/", "http://host:8x/",
        "https://", "http://[::1/", "http://[nohost]/", "http://[::1]x/"}) {
    EXPECT_FALSE(ParseHttpUrl(bad)) << bad;
  }
}

// However many cookies a server sets, the jar and the Cookie header stay small; what
// does not fit is dropped, and a cookie set again replaces the one it names.
// "n<i>=<value>", appended piece by piece: GCC 12 at -O3 misreads the chain of
// concatenations as an overlapping copy.
std::string NumberedCookie(int i, const std::string& value) {
  std::string cookie = "n";
  cookie += std::to_string(i);
  cookie += '=';
  cookie += value;
  return cookie;
}

TEST(IdHTTPCookies, JarKeepsWhatFitsItsBounds) {
  CookieJar jar;
  jar.Store("Host.example", "a=1; Path=/");
  jar.Store("host.example", " b = 2 ");
  jar.Store("host.example", "a=3");
  jar.Store("other.example", "c=4");
  jar.Store("host.example", "no value");
  jar.Store("host.example", "=anonymous");
  // Hosts match without regard to case. a=3 replaced a=1 and kept its first place. The Path
  // attribute is not sent back. The outer spaces of " b = 2 " are trimmed but the inner ones stay.
  // A pair without '=' and a pair with an empty name are not stored.
  EXPECT_EQ(jar.CookieHeader("HOST.example"), "a=3; b = 2");
  EXPECT_EQ(jar.CookieHeader("other.example"), "c=4");

  // A cookie longer than kMaxCookieBytes is not stored, and the cookies already there stay as they
  // were.
  jar.Store("host.example", "big=" + std::string(CookieJar::kMaxCookieBytes, 'x'));
  EXPECT_EQ(jar.CookieHeader("host.example"), "a=3; b = 2");

  CookieJar many;
  for (int i = 0; i < 200; ++i) many.Store("h", NumberedCookie(i, "v"));
  const std::string header = many.CookieHeader("h");
  // Of 200 distinct names only kMaxCookies are kept. Each kept pair adds exactly one '=', because
  // the values hold none.
  EXPECT_EQ(std::count(header.begin(), header.end(), '='), int(CookieJar::kMaxCookies));
  // A known name is still replaced when the jar is full.
  many.Store("h", "n0=w");
  // n0 takes its new value in its old first place, with n1 after it, so the earliest names were
  // the ones kept.
  EXPECT_TRUE(many.CookieHeader("h").starts_with("n0=w; n1=v")) << many.CookieHeader("h");

  CookieJar heavy;
  const std::string kilobyte(1000, 'k');
  for (int i = 0; i < 20; ++i) heavy.Store("h", NumberedCookie(i, kilobyte));
  // Twenty cookies of about a kilobyte each overrun kMaxJarBytes. The bound allows the "; "
  // separator, two bytes for each cookie. The cookies stored in order through n7 are kept, and n8
  // is not.
  EXPECT_LE(heavy.CookieHeader("h").size(), CookieJar::kMaxJarBytes + 2 * CookieJar::kMaxCookies);
  EXPECT_NE(heavy.CookieHeader("h").find("n7="), std::string::npos);
  EXPECT_EQ(heavy.CookieHeader("h").find("n8="), std::string::npos);
}

// set is stored into one jar in order. host and secure then form the single CookieHeader query,
// whose answer must equal header.
struct CookieCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> set;  // host, Set-Cookie value
  std::string host;
  bool secure;
  std::string header;
};

void PrintTo(const CookieCase& c, std::ostream* os) {
  *os << c.name;
}

// A removal case first stores a live cookie, so an empty header shows the cookie was taken out and
// not merely refused. A foreign domain, a top-level name, a mere ending of the host name, or a
// domain on an address yields nothing.
const CookieCase kCookies[] = {
    {"MaxAgeZeroRemoves",
     {{"h.example", "a=1"}, {"h.example", "a=2; Max-Age=0"}},
     "h.example",
     false,
     ""},
    {"NegativeMaxAgeRemoves",
     {{"h.example", "a=1"}, {"h.example", "a=1; Max-Age=-5"}},
     "h.example",
     false,
     ""},
    {"PastExpiresRemoves",
     {{"h.example", "a=1; b=x"}, {"h.example", "a=1; Expires=Wed, 21 Oct 2015 07:28:00 GMT"}},
     "h.example",
     false,
     ""},
    {"FutureExpiresKept",
     {{"h.example", "a=1; expires=Fri, 01-Jan-2100 00:00:00 GMT"}},
     "h.example",
     false,
     "a=1"},
    {"MaxAgeBeforeExpires",
     {{"h.example", "a=1; Max-Age=3600; Expires=Thu, 01 Jan 1970 00:00:00 GMT"}},
     "h.example",
     false,
     "a=1"},
    // Two-digit years: 69 is 2069, 70 is 1970.
    {"TwoDigitYear69Kept",
     {{"h.example", "a=1; Expires=Wed, 01-Jan-69 00:00:00 GMT"}},
     "h.example",
     false,
     "a=1"},
    {"TwoDigitYear70Expires",
     {{"h.example", "a=1"}, {"h.example", "a=1; Expires=Thu, 01-Jan-70 00:00:01 GMT"}},
     "h.example",
     false,
     ""},
    {"UnreadableExpiresIgnored",
     {{"h.example", "a=1; Expires=tomorrow"}},
     "h.example",
     false,
     "a=1"},
    {"ForeignDomainIgnored",
     {{"h.example", "a=1; Domain=other.example"}},
     "other.example",
     false,
     ""},
    // Without a list of public suffixes, a top-level name at least is nobody's domain.
    {"TopLevelNameIgnored", {{"h.example", "a=1; Domain=example"}}, "h.example", false, ""},
    {"SingleLabelHostItself", {{"localhost", "a=1; Domain=localhost"}}, "localhost", false, "a=1"},
    {"PartOfANameIsNoDomain", {{"wh.example", "a=1; Domain=h.example"}}, "wh.example", false, ""},
    {"OwnDomainCoversSubdomains",
     {{"www.h.example", "a=1; Domain=.H.example"}},
     "dl.h.example",
     false,
     "a=1"},
    {"HostOnlyStaysWithItsHost", {{"www.h.example", "a=1"}}, "dl.www.h.example", false, ""},
    {"AddressTakesNoDomain", {{"127.0.0.1", "a=1; Domain=0.0.1"}}, "127.0.0.1", false, ""},
    {"SecureNotSentInClear",
     {{"h.example", "a=1; Secure"}, {"h.example", "b=2"}},
     "h.example",
     false,
     "b=2"},
    {"SecureSentOverTls",
     {{"h.example", "a=1; Secure"}, {"h.example", "b=2"}},
     "h.example",
     true,
     "a=1; b=2"},
};

class IdHTTPCookieRules : public ::testing::TestWithParam<CookieCase> {};

TEST_P(IdHTTPCookieRules, KeptAndSentAsBrowsersDo) {
  const CookieCase& c = GetParam();
  CookieJar jar;
  for (const auto& [host, value] : c.set) jar.Store(host, value);
  EXPECT_EQ(jar.CookieHeader(c.host, c.secure), c.header);
}

INSTANTIATE_TEST_SUITE_P(Cookies, IdHTTPCookieRules, ::testing::ValuesIn(kCookies),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The expiry moment itself counts as gone: the cookie is sent 59 s after it was stored but not at
// 60 s. Passing explicit times keeps the test off the real clock.
TEST(IdHTTPCookies, MaxAgeRunsOutDuringTheRun) {
  CookieJar jar;
  const auto now = CookieJar::Clock::now();
  jar.Store("h", "a=1; Max-Age=60", now);
  EXPECT_EQ(jar.CookieHeader("h", false, now + std::chrono::seconds(59)), "a=1");
  EXPECT_EQ(jar.CookieHeader("h", false, now + std::chrono::seconds(60)), "");
}

// The expected values are seconds since 1970. The first three are the same instant in the three
// classic HTTP date forms. The last entry shows a lowercase month, one-digit fields, and no
// weekday or zone.
TEST(IdHTTPCookies, DatesReadAsBrowsersReadThem) {
  const std::pair<const char*, std::int64_t> dates[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
      {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},
      {"Sun Nov  6 08:49:37 1994", 784111777},
      {"6 nov 2069 8:9:7", 3150950947},
  };
  for (const auto& [text, seconds] : dates) {
    const auto date = ParseCookieDate(text);
    ASSERT_TRUE(date) << text;
    // Seconds of the clock itself: time_t is 32 bits wide in 32-bit Windows programs.
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(date->time_since_epoch()).count(),
              seconds)
        << text;
  }
  // Refused: an empty text, a date without a time, 31 April, a year as early as 1600, and hour 24.
  for (const char* bad : {"", "06 Nov 1994", "31 Apr 2030 10:00:00", "06 Nov 1600 08:49:37",
                          "06 Nov 1994 24:00:00"}) {
    EXPECT_FALSE(ParseCookieDate(bad)) << bad;
  }
}

// Each system error becomes the Windows Sockets number and text, joined by CRLF. Both
// host-not-found variants give 11001.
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

// At the shipped limits, a peer whose last byte came a second before its limit broke
// still sends, too slowly; one whose last byte lies most of the limit back, or the read
// limit, or before the stage began, stopped sending.
TEST(IdHTTPStall, ATrickleIsSlowAndASilenceIsSilent) {
  using namespace std::chrono_literals;
  using ms = std::chrono::milliseconds;
  // Default-built limits and an untuned client stand for the shipped values. readLimit is the
  // client's default ReadTimeout.
  const TIdStallLimits shipped;
  const TIdHTTP client;
  struct Case {
    const char* what;
    bool body;    // the body's rate, else the head's deadline
    ms lastByte;  // after the limit was set; negative: before it
    ms quiet;     // the read limit
    bool stillSending;
  };
  const ms readLimit(client.ReadTimeout);
  const Case cases[] = {
      {"a byte a second, body", true, ms(shipped.BodyWindowMs) - 1s, readLimit, true},
      {"a byte a second, head", false, ms(shipped.AnswerHeadMs) - 1s, readLimit, true},
      {"silent since the body began", true, 1s, readLimit, false},
      {"silent since the head began", false, 1s, readLimit, false},
      {"nothing since the body began", true, -1s, readLimit, false},
      {"silent for a shorter read limit", true, ms(shipped.BodyWindowMs) - 20s, 10s, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StallGuard guard;
    guard.SetQuietLimit(c.quiet);
    const auto start = StallGuard::Clock::now();
    // A negative lastByte is heard before the stage's limit is set. It must then not count as
    // sending during the stage.
    if (c.lastByte < 0s) guard.Heard(start + c.lastByte);
    if (c.body) {
      guard.Rate(shipped.BodyMinBytes, ms(shipped.BodyWindowMs));
    } else {
      guard.Deadline(start + ms(shipped.AnswerHeadMs));
    }
    // Otherwise the byte comes lastByte into the stage.
    if (c.lastByte >= 0s) guard.Heard(start + c.lastByte);
    const ms span(c.body ? shipped.BodyWindowMs : shipped.AnswerHeadMs);
    // Judged at the instant the span runs out. A byte 1 s before that instant is a trickle. A byte
    // 1 s after the start lies most of the span back and counts as silence. With a 10 s read
    // limit, a byte 20 s before the end is silence even inside the body window.
    EXPECT_EQ(guard.StillSending(start + span), c.stillSending);
  }
}

// Names lists exactly these three paths, in this order. Get returns the client's defaults. Set
// changes only the named field, so Accept keeps its default after UserAgent is set. An unknown
// path throws EUnknownSetting from both Get and Set.
TEST(IdHTTPSettings, TextSettingsByPath) {
  TIdHTTP http;
  const auto& settings = TIdHTTP::TextSettings();
  EXPECT_EQ(settings.Names(), (std::vector<std::string>{"Request.Accept", "Request.UserAgent",
                                                        "ProxyParams.ProxyServer"}));
  EXPECT_EQ(settings.Get(http, "Request.Accept"), "text/html, */*");
  EXPECT_EQ(settings.Get(http, "Request.UserAgent"), "Mozilla/3.0 (compatible; Indy Library)");
  EXPECT_EQ(settings.Get(http, "ProxyParams.ProxyServer"), "");
  // ProxyPort is no text setting, so only its default is checked here.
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
