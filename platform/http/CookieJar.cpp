#include "platform/http/CookieJar.h"

#include <algorithm>

#include "platform/http/TextCase.h"

namespace setup {

void CookieJar::Store(std::string_view host, std::string_view setCookieValue) {
  const std::string_view pair = TrimBlanks(setCookieValue.substr(0, setCookieValue.find(';')));
  const std::size_t equals = pair.find('=');
  if (equals == std::string_view::npos || TrimBlanks(pair.substr(0, equals)).empty()) return;
  if (pair.size() > kMaxCookieBytes) return;
  const std::string key = AsciiLowerText(host);
  const std::string_view name = TrimBlanks(pair.substr(0, equals));
  const auto same = std::find_if(cookies_.begin(), cookies_.end(),
                                 [&](const Cookie& c) { return c.host == key && c.name == name; });
  const std::size_t replaced = same != cookies_.end() ? same->pair.size() : 0;
  if (bytes_ - replaced + pair.size() > kMaxJarBytes) return;
  bytes_ = bytes_ - replaced + pair.size();
  if (same != cookies_.end()) {
    same->pair = std::string(pair);
  } else if (cookies_.size() < kMaxCookies) {
    cookies_.push_back({key, std::string(name), std::string(pair)});
  } else {
    bytes_ -= pair.size();
  }
}

std::string CookieJar::CookieHeader(std::string_view host) const {
  const std::string key = AsciiLowerText(host);
  std::string header;
  for (const auto& cookie : cookies_) {
    if (cookie.host != key) continue;
    if (!header.empty()) header += "; ";
    header += cookie.pair;
  }
  return header;
}

}  // namespace setup
