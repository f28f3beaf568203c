/*
 * Gives the Windows build's whole download message for each TLS refusal reason, in the words the
 * certificate chain engine and SChannel use, for comparison with what a refused download reports.
 */
#include "unit/http/TlsRefusals.h"

namespace setup::test {

std::string TlsRefusalMessage(TlsRefusal reason) {
  switch (reason) {
    case TlsRefusal::UnknownIssuer:
      return "The server's certificate is not trusted: it was not issued by an authority this "
             "computer trusts";
    case TlsRefusal::Expired:
      return "The server's certificate is not trusted: it has expired or is not yet valid";
    // OldProtocol, like any unlisted value, leaves the switch and gets the protocol message below.
    case TlsRefusal::OldProtocol:
      break;
  }
  // Wine 8 offers servers TLS 1.2 alone, and says so when asked.
  return "The secure connection to the server could not be set up: the server offers no TLS "
         "version or cipher this computer accepts (only TLS 1.2: this system offers no TLS "
         "1.3).";
}

}  // namespace setup::test
