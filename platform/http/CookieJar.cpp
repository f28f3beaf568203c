#include "platform/http/CookieJar.h"

#include <algorithm>
#include <cctype>

namespace setup {
namespace {

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

void CookieJar::Store(std::string_view host, std::string_view setCookieValue) {
  const std::string_view pair = Trim(setCookieValue.substr(0, setCookieValue.find(';')));
  const std::size_t equals = pair.find('=');
  if (equals == std::string_view::npos || Trim(pair.substr(0, equals)).empty()) return;
  Cookie cookie{Lower(host), std::string(Trim(pair.substr(0, equals))), std::string(pair)};
  const auto same = std::find_if(cookies_.begin(), cookies_.end(), [&](const Cookie& c) {
    return c.host == cookie.host && c.name == cookie.name;
  });
  if (same != cookies_.end()) {
    *same = std::move(cookie);
  } else {
    cookies_.push_back(std::move(cookie));
  }
}

std::string CookieJar::CookieHeader(std::string_view host) const {
  const std::string key = Lower(host);
  std::string header;
  for (const auto& cookie : cookies_) {
    if (cookie.host != key) continue;
    if (!header.empty()) header += "; ";
    header += cookie.pair;
  }
  return header;
}

}  // namespace setup
