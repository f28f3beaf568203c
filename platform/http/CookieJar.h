// The cookies servers set during the run, kept per host and sent back to that host.
// The jar is bounded: a server cannot grow it, or the Cookie header it yields, past a
// few kilobytes; cookies beyond the bounds are dropped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

class CookieJar {
 public:
  static constexpr std::size_t kMaxCookies = 50;
  static constexpr std::size_t kMaxCookieBytes = 4096;  // one "name=value"
  static constexpr std::size_t kMaxJarBytes = 8192;     // all of them together

  // Takes the "name=value" part of a Set-Cookie or Set-Cookie2 value; a later cookie
  // of the same name replaces the earlier one.
  void Store(std::string_view host, std::string_view setCookieValue);
  // "a=1; b=2" for the host, empty when it has none.
  std::string CookieHeader(std::string_view host) const;

 private:
  struct Cookie {
    std::string host;
    std::string name;
    std::string pair;
  };
  std::vector<Cookie> cookies_;
  std::size_t bytes_ = 0;
};

}  // namespace setup
