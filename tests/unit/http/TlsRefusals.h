// Why the TLS layer refused a server, in its own words: OpenSSL's verdicts on Linux,
// the certificate chain engine's and SChannel's on Windows.
#pragma once

#include <string>

namespace setup::test {

enum class TlsRefusal { UnknownIssuer, Expired, OldProtocol };

// The whole message of a download refused for that reason.
std::string TlsRefusalMessage(TlsRefusal reason);

}  // namespace setup::test
