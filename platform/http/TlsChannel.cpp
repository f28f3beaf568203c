/*
 * Turns a failed TLS setup into the client's exceptions. A handshake error that came from the
 * socket or the stall guard is raised as the read's own error, since what the handshake waits for
 * is the server's answer. When the tunnel came through a proxy and the peer closed it, the message
 * says the proxy did so. Otherwise the TLS library's reason is put into a sentence.
 */
#include "platform/http/TlsChannel.h"

#include "platform/base/Exception.h"
#include "platform/base/SysUtils.h"
#include "platform/base/Translate.h"
#include "platform/http/AnswerErrors.h"
#include "platform/http/StallGuard.h"

namespace setup {

void RaiseHandshakeError(const boost::system::error_code& ec, Peer through) {
  // What the handshake waits for comes from the server, even through a tunnel.
  if (ec == StalledError() || ec.category() == boost::system::system_category()) {
    RaiseReadError(ec);
  }
  if (through == Peer::kProxy && IsClosedByPeer(ec)) {
    throw EIdConnClosedGracefully(
        _(N_("The proxy closed the tunnel before the secure connection with the server was set "
             "up.")));
  }
  throw EIdException(
      Format(_(N_("The secure connection to the server could not be set up: %s")), ec.message()));
}

// tls13 picks the text: true accepts TLS 1.2 or later, false TLS 1.2 alone.
void RaiseNoCommonProtocol(bool tls13) {
  if (tls13) {
    throw EIdException(
        _(N_("The secure connection to the server could not be set up: the server offers no TLS "
             "version or cipher this computer accepts (TLS 1.2 or later).")));
  }
  throw EIdException(
      _(N_("The secure connection to the server could not be set up: the server offers no TLS "
           "version or cipher this computer accepts (only TLS 1.2: this system offers no TLS "
           "1.3).")));
}

}  // namespace setup
