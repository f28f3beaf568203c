// The parts of an "http://host[:port]/path" URL that a GET needs, and the request
// target and Host value made from them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace setup {

struct HttpUrl {
  std::string host;  // as written; an IPv6 literal keeps its brackets
  int port = 80;
  std::string path;  // from the first "/" on, "/" when the URL has none

  // The host, with ":port" when the port is not 80.
  std::string HostHeader() const;
  // "http://" + HostHeader() + path: the target a proxy needs.
  std::string AbsoluteForm() const;
};

// No value when the text is not an absolute http URL with a host.
std::optional<HttpUrl> ParseHttpUrl(std::string_view text);

}  // namespace setup
