/*
 * Splits an absolute http or https URL into scheme, host, port and path, and rebuilds from them
 * the Host value, the CONNECT authority and the absolute form a proxy gets. The scheme matches
 * without case, the authority runs to the first slash, and a written port must be all digits up to
 * 65535. The host keeps IPv6 brackets, which BareHost strips for the resolver.
 */
#include "platform/http/HttpUrl.h"

#include <boost/asio/ip/address.hpp>
#include <charconv>

#include "platform/http/TextCase.h"

namespace setup {
namespace {

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kHttps = "https://";

int DefaultPort(bool tls) {
  return tls ? 443 : 80;
}

}  // namespace

std::string BareHost(std::string_view host) {
  // Brackets go only as a pair at both ends; "[::1" stays as it is.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  return std::string(host);
}

bool IsAddressLiteral(const std::string& bareHost) {
  boost::system::error_code ec;
  boost::asio::ip::make_address(bareHost, ec);
  return !ec;
}

std::string HttpUrl::HostHeader() const {
  // https on 443 gives "host", on 8443 "host:8443".
  return port == DefaultPort(tls) ? host : Authority();
}

std::string HttpUrl::Authority() const {
  return host + ":" + std::to_string(port);
}

std::string HttpUrl::AbsoluteForm() const {
  return std::string(tls ? kHttps : kHttp) + HostHeader() + path;
}

std::optional<HttpUrl> ParseHttpUrl(std::string_view text) {
  HttpUrl url;
  if (StartsWithNoCase(text, kHttps)) {
    url.tls = true;
    text.remove_prefix(kHttps.size());
  } else if (StartsWithNoCase(text, kHttp)) {
    text.remove_prefix(kHttp.size());
  } else {
    return std::nullopt;
  }
  url.port = DefaultPort(url.tls);
  const std::size_t slash = text.find('/');
  std::string_view authority = text.substr(0, slash);
  url.path = slash == std::string_view::npos ? "/" : std::string(text.substr(slash));

  const std::size_t bracket = authority.rfind(']');
  const std::size_t colon = authority.rfind(':');
  // A colon is the port separator only after the last ']', so "[::1]" has no port and "[::1]:8080"
  // has 8080.
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    const std::string_view port = authority.substr(colon + 1);
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), url.port);
    if (port.empty() || error != std::errc() || end != port.data() + port.size() ||
        url.port > 65535) {
      return std::nullopt;
    }
    authority = authority.substr(0, colon);
  }
  if (authority.empty()) return std::nullopt;
  // An IPv6 literal stands in brackets, which are part of the host as a URL writes it.
  if (authority.front() == '[' &&
      (authority.back() != ']' || !IsAddressLiteral(BareHost(authority)))) {
    // Bracketed text must be an address literal: "[example.com]" is refused.
    return std::nullopt;
  }
  url.host = std::string(authority);
  return url;
}

}  // namespace setup
