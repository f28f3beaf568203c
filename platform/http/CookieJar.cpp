/*
 * Keeps the cookies that answers set, within limits on each pair, on the jar's total bytes and on
 * the number of cookies, and builds the Cookie header for a request. Store reads the name=value
 * pair and then the Secure, Expires, Max-Age and Domain attributes, using ParseCookieDate for
 * Expires; other attributes are skipped. A cookie is identified by its domain, its host-only flag
 * and its name, and a second cookie with the same three replaces the first in place. bytes_ must
 * stay equal to the summed sizes of the stored pairs, which Store and Remove keep by adjusting it
 * with every change. CookieHeader sends the matching, unexpired cookies in the order they are
 * stored.
 */
#include "platform/http/CookieJar.h"

#include <algorithm>
#include <charconv>
#include <chrono>

#include "platform/http/HttpUrl.h"
#include "platform/http/TextCase.h"

namespace setup {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Up to maxDigits digits at the start of token, at least minDigits, and then no digit.
std::optional<int> LeadingNumber(std::string_view& token, std::size_t minDigits,
                                 std::size_t maxDigits) {
  // All leading digits are counted, so "12345" with a limit of 4 fails rather than yielding 1234;
  // trailing non-digits stay in token, and token only moves on success.
  std::size_t n = 0;
  while (n < token.size() && IsDigit(token[n])) ++n;
  if (n < minDigits || n > maxDigits) return std::nullopt;
  int value = 0;
  // At most four digits reach this parse, so the value fits an int and the result needs no check.
  std::from_chars(token.data(), token.data() + n, value);
  token.remove_prefix(n);
  return value;
}

bool IsDateDelimiter(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Digits and ':' fall outside these ranges, so a time such as 08:49:37 stays one token.
  return u == 0x09 || (u >= 0x20 && u <= 0x2F) || (u >= 0x3B && u <= 0x40) ||
         (u >= 0x5B && u <= 0x60) || (u >= 0x7B && u <= 0x7E);
}

// host lies in domain: the same name, or below it, and a name rather than an address.
bool DomainMatch(const std::string& host, const std::string& domain) {
  if (host == domain) return true;
  // The dot before the suffix keeps "badexample.com" out of "example.com", while "a.example.com"
  // matches; an address literal matches only the same address exactly.
  return host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.' && !IsAddressLiteral(BareHost(host));
}

}  // namespace

std::optional<CookieJar::Clock::time_point> ParseCookieDate(std::string_view text) {
  std::optional<int> hour, minute, second, day, month, year;
  static constexpr std::string_view kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                 "jul", "aug", "sep", "oct", "nov", "dec"};
  // Each token fills the first field still empty that it fits, in the order time, day, month,
  // year: in "Wed, 21 Oct 2015 07:28:00 GMT", "21" is the day, "Oct" the month, "2015" the year
  // (too long for a day) and "07:28:00" the time, while "Wed" and "GMT" fit nothing.
  while (!text.empty()) {
    while (!text.empty() && IsDateDelimiter(text.front())) text.remove_prefix(1);
    std::size_t end = 0;
    while (end < text.size() && !IsDateDelimiter(text[end])) ++end;
    const std::string_view token = text.substr(0, end);
    text.remove_prefix(end);
    if (token.empty()) continue;
    // A time needs three 1–2 digit numbers split by colons; anything after the seconds is allowed.
    if (!hour) {
      std::string_view t = token;
      const auto h = LeadingNumber(t, 1, 2);
      if (h && t.starts_with(':')) {
        t.remove_prefix(1);
        const auto m = LeadingNumber(t, 1, 2);
        if (m && t.starts_with(':')) {
          t.remove_prefix(1);
          if (const auto s = LeadingNumber(t, 1, 2)) {
            hour = h, minute = m, second = s;
            continue;
          }
        }
      }
    }
    if (!day) {
      std::string_view t = token;
      // The assignment leaves day empty when the token has no usable leading number, so a later
      // token can still fill it.
      if ((day = LeadingNumber(t, 1, 2))) continue;
    }
    // Only the first three letters count, so "October" is October.
    if (!month && token.size() >= 3) {
      const auto found = std::find_if(std::begin(kMonths), std::end(kMonths), [&](auto name) {
        return EqualsNoCase(token.substr(0, 3), name);
      });
      if (found != std::end(kMonths)) {
        month = static_cast<int>(found - std::begin(kMonths)) + 1;
        continue;
      }
    }
    if (!year) {
      std::string_view t = token;
      if ((year = LeadingNumber(t, 2, 4))) continue;
    }
  }
  if (!hour || !day || !month || !year) return std::nullopt;
  int y = *year;
  // Two-digit years map as 70–99 to 1970–1999 and 0–69 to 2000–2069: "15" is 2015, while a
  // three-digit year stays as it is and fails the 1601 floor below.
  if (y >= 70 && y <= 99) y += 1900;
  if (y >= 0 && y <= 69) y += 2000;
  // Minute and second are always set together with hour, so they need no separate check.
  if (*day < 1 || *day > 31 || y < 1601 || *hour > 23 || *minute > 59 || *second > 59) {
    return std::nullopt;
  }
  namespace chrono = std::chrono;
  // A day the month does not have (31 April) is no date.
  const chrono::year_month_day date{chrono::year{y}, chrono::month{static_cast<unsigned>(*month)},
                                    chrono::day{static_cast<unsigned>(*day)}};
  if (!date.ok()) return std::nullopt;
  return chrono::time_point_cast<CookieJar::Clock::duration>(
      chrono::sys_days{date} + chrono::hours{*hour} + chrono::minutes{*minute} +
      chrono::seconds{*second});
}

// Subtracting before the erase keeps bytes_ equal to the sum of the pairs left.
void CookieJar::Remove(std::vector<Cookie>::iterator cookie) {
  bytes_ -= cookie->pair.size();
  cookies_.erase(cookie);
}

void CookieJar::Store(std::string_view host, std::string_view setCookieValue,
                      Clock::time_point now) {
  const std::size_t semicolon = setCookieValue.find(';');
  const std::string_view pair = TrimBlanks(setCookieValue.substr(0, semicolon));
  const std::size_t equals = pair.find('=');
  // A pair with no '=' or with an empty name is dropped; an empty value is allowed.
  if (equals == std::string_view::npos || TrimBlanks(pair.substr(0, equals)).empty()) return;
  if (pair.size() > kMaxCookieBytes) return;

  Cookie cookie;
  // The cookie belongs to the request's host, in lower case, until a Domain attribute widens it.
  cookie.domain = AsciiLowerText(host);
  cookie.name = std::string(TrimBlanks(pair.substr(0, equals)));
  cookie.pair = std::string(pair);
  std::optional<Clock::time_point> maxAge, expires;
  std::string_view attributes =
      semicolon == std::string_view::npos ? std::string_view() : setCookieValue.substr(semicolon);
  while (!attributes.empty()) {
    // Each pass starts at a ';', which is dropped before the attribute is read.
    attributes.remove_prefix(1);
    const std::string_view attribute = attributes.substr(0, attributes.find(';'));
    attributes.remove_prefix(attribute.size());
    const std::size_t is = attribute.find('=');
    const std::string_view key = TrimBlanks(attribute.substr(0, is));
    const std::string_view value =
        is == std::string_view::npos ? std::string_view() : TrimBlanks(attribute.substr(is + 1));
    if (EqualsNoCase(key, "Secure")) {
      cookie.secure = true;
    } else if (EqualsNoCase(key, "Expires")) {
      // An Expires that does not parse leaves any earlier one in force.
      if (const auto date = ParseCookieDate(value)) expires = date;
    } else if (EqualsNoCase(key, "Max-Age")) {
      const bool negative = value.starts_with('-');
      const std::string_view digits = negative ? value.substr(1) : value;
      long long seconds = 0;
      const auto [end, error] =
          std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
      // Only plain digits after an optional '-' count: "+5" or "1e3" leave Max-Age unset.
      if (!digits.empty() && end == digits.data() + digits.size() &&
          std::all_of(digits.begin(), digits.end(), IsDigit)) {
        // A count too large to hold lasts the whole run.
        if (negative || seconds == 0) {
          maxAge = Clock::time_point::min();
        } else if (error == std::errc() && seconds < 10LL * 365 * 24 * 3600) {
          maxAge = now + std::chrono::seconds(seconds);
        } else {
          maxAge = Clock::time_point::max();
        }
      }
    } else if (EqualsNoCase(key, "Domain") && !value.empty()) {
      std::string domain = AsciiLowerText(value.starts_with('.') ? value.substr(1) : value);
      // A domain the host does not lie in is another site's, and a top-level name is
      // shared by many: the cookie is not taken.
      if (!DomainMatch(cookie.domain, domain)) return;
      // A dotless domain is taken only when it is the host itself, as with Domain=localhost from
      // host localhost.
      if (domain.find('.') == std::string::npos && domain != cookie.domain) return;
      cookie.hostOnly = false;
      cookie.domain = std::move(domain);
    }
  }
  // Max-Age overrides Expires whichever comes first in the value.
  cookie.expires = maxAge ? maxAge : expires;
  // The latest time point means no expiry: the cookie lasts for the run.
  if (cookie.expires == Clock::time_point::max()) cookie.expires.reset();

  const auto same = std::find_if(cookies_.begin(), cookies_.end(), [&](const Cookie& c) {
    return c.domain == cookie.domain && c.hostOnly == cookie.hostOnly && c.name == cookie.name;
  });
  // An already expired cookie, as from Max-Age=0, deletes the one it matches and is not stored.
  if (cookie.expires && *cookie.expires <= now) {
    if (same != cookies_.end()) Remove(same);
    return;
  }
  const std::size_t replaced = same != cookies_.end() ? same->pair.size() : 0;
  // replaced is counted in bytes_, so the subtraction cannot wrap: 1000 bytes held, 100 replaced
  // and 150 new gives 1050 against the limit.
  if (bytes_ - replaced + pair.size() > kMaxJarBytes) return;
  if (same != cookies_.end()) {
    bytes_ = bytes_ - replaced + pair.size();
    *same = std::move(cookie);
  } else if (cookies_.size() < kMaxCookies) {
    bytes_ += pair.size();
    cookies_.push_back(std::move(cookie));
  }
}

std::string CookieJar::CookieHeader(std::string_view host, bool secure,
                                    Clock::time_point now) const {
  const std::string key = AsciiLowerText(host);
  std::string header;
  for (const auto& cookie : cookies_) {
    // A host-only cookie needs the exact host; one with a Domain also goes to names below that
    // domain.
    if (cookie.hostOnly ? cookie.domain != key : !DomainMatch(key, cookie.domain)) continue;
    if (cookie.secure && !secure) continue;
    // Expired cookies are skipped here but stay in the jar until a later Store replaces or removes
    // them.
    if (cookie.expires && *cookie.expires <= now) continue;
    if (!header.empty()) header += "; ";
    header += cookie.pair;
  }
  return header;
}

}  // namespace setup
