// Windows Sockets errors are their own numbers; Asio reports a failed lookup in the
// system's category too.
#include <winsock2.h>

#include "platform/http/SocketError.h"

namespace setup {

bool IsLookupFailure(const boost::system::error_code& error) {
  if (error.category() != boost::system::system_category()) return false;
  switch (error.value()) {
    case WSAHOST_NOT_FOUND:
    case WSATRY_AGAIN:
    case WSANO_RECOVERY:
    case WSANO_DATA:
    case WSATYPE_NOT_FOUND:
      return true;
    default:
      return false;
  }
}

int WinsockNumber(const boost::system::error_code& error) {
  return error.category() == boost::system::system_category() ? error.value() : 0;
}

}  // namespace setup
