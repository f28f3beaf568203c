// The cookies servers set during the run, kept as browsers keep them, to the extent a
// downloader needs: per host, or per domain when a Domain attribute names one the host
// lies in; gone once expired; Secure ones sent only over TLS. Paths are not told apart:
// every download comes from one folder. The jar is bounded: a server cannot grow it, or
// the Cookie header it yields, past a few kilobytes; cookies beyond the bounds are
// dropped.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

class CookieJar {
 public:
  using Clock = std::chrono::system_clock;

  static constexpr std::size_t kMaxCookies = 50;
  static constexpr std::size_t kMaxCookieBytes = 4096;  // one "name=value"
  static constexpr std::size_t kMaxJarBytes = 8192;     // all of them together

  // Takes a Set-Cookie or Set-Cookie2 value that host sent: its "name=value" and the
  // Expires, Max-Age, Domain and Secure attributes. A later cookie of the same name and
  // domain replaces the earlier one; one that has expired removes it.
  void Store(std::string_view host, std::string_view setCookieValue,
             Clock::time_point now = Clock::now());
  // "a=1; b=2" for the host, empty when it has none; secure tells a TLS connection.
  std::string CookieHeader(std::string_view host, bool secure = false,
                           Clock::time_point now = Clock::now()) const;

 private:
  struct Cookie {
    std::string domain;  // the host itself, or the domain it was set for
    bool hostOnly = true;
    std::string name;
    std::string pair;
    bool secure = false;
    std::optional<Clock::time_point> expires;  // none: kept for the whole run
  };
  void Remove(std::vector<Cookie>::iterator cookie);

  std::vector<Cookie> cookies_;
  std::size_t bytes_ = 0;
};

// The time a cookie's Expires attribute names, read as browsers read it; none when it
// names no date.
std::optional<CookieJar::Clock::time_point> ParseCookieDate(std::string_view text);

}  // namespace setup
