/*
 * Maps each TLS refusal reason to the whole download message a POSIX build shows, quoting
 * OpenSSL's verification text for certificate faults.
 */
#include "unit/http/TlsRefusals.h"

namespace setup::test {

std::string TlsRefusalMessage(TlsRefusal reason) {
  switch (reason) {
    case TlsRefusal::UnknownIssuer:
      return "The server's certificate is not trusted: unable to get local issuer certificate";
    case TlsRefusal::Expired:
      return "The server's certificate is not trusted: certificate has expired";
    case TlsRefusal::OldProtocol:
      break;
  }
  // Reached for OldProtocol and for any value outside the listed cases, so a message is always
  // returned.
  return "The secure connection to the server could not be set up: the server offers no TLS "
         "version or cipher this computer accepts (TLS 1.2 or later).";
}

}  // namespace setup::test
