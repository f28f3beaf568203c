// The cookies servers set during the run, kept per host and sent back to that host.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace setup {

class CookieJar {
 public:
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
};

}  // namespace setup
