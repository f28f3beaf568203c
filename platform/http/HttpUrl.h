// The parts of an "http://" or "https://host[:port]/path" URL that a GET needs, and
// the request target, Host value and tunnel target made from them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace setup {

// The host without the brackets of an IPv6 literal ("[::1]" gives "::1").
std::string BareHost(std::string_view host);

struct HttpUrl {
  bool tls = false;  // "https://"
  std::string host;  // as written; an IPv6 literal keeps its brackets
  int port = 80;
  std::string path;  // from the first "/" on, "/" when the URL has none

  // The host, with ":port" when the port is not the scheme's own.
  std::string HostHeader() const;
  // The host and port, always: the target of a CONNECT.
  std::string Authority() const;
  // "http://" + HostHeader() + path: the target a proxy needs.
  std::string AbsoluteForm() const;
  // The host for the resolver and the certificate: an IPv6 literal without brackets.
  std::string HostName() const { return BareHost(host); }
};

// True for "127.0.0.1", "::1" and other address literals, which name no server.
bool IsAddressLiteral(const std::string& bareHost);

// No value when the text is not an absolute http or https URL with a host.
std::optional<HttpUrl> ParseHttpUrl(std::string_view text);

}  // namespace setup
