#include "platform/http/SocketError.h"

#include <boost/asio/error.hpp>
#include <cerrno>
#include <string>

#include "platform/base/Exception.h"
#include "platform/base/SysUtils.h"
#include "platform/base/Translate.h"

namespace setup {
namespace {

struct WinsockError {
  int systemError;
  int number;
  const char* text;
};

constexpr int kHostNotFound = 11001;

constexpr WinsockError kWinsockErrors[] = {
    {EINTR, 10004, N_("Interrupted system call.")},
    {EACCES, 10013, N_("Access denied.")},
    {EMFILE, 10024, N_("Too many open files.")},
    {EADDRINUSE, 10048, N_("Address already in use.")},
    {EADDRNOTAVAIL, 10049, N_("Cannot assign requested address.")},
    {ENETDOWN, 10050, N_("Network is down.")},
    {ENETUNREACH, 10051, N_("Network is unreachable.")},
    {ENETRESET, 10052, N_("Net dropped connection or reset.")},
    {ECONNABORTED, 10053, N_("Software caused connection abort.")},
    {ECONNRESET, 10054, N_("Connection reset by peer.")},
    {ENOBUFS, 10055, N_("No buffer space available.")},
    {ENOTCONN, 10057, N_("Socket is not connected.")},
    {EPIPE, 10058, N_("Cannot send or receive after socket is closed.")},
    {ETIMEDOUT, 10060, N_("Connection timed out.")},
    {ECONNREFUSED, 10061, N_("Connection refused.")},
    {EHOSTDOWN, 10064, N_("Host is down.")},
    {EHOSTUNREACH, 10065, N_("No route to host.")},
};

[[noreturn]] void Raise(int number, const std::string& text) {
  throw EIdSocketError(Format(_(N_("Socket Error # %d")), number) + "\r\n" + text, number);
}

}  // namespace

void RaiseSocketError(const boost::system::error_code& error) {
  // Every way a name lookup fails reads as an unknown host to the user.
  if (error.category() == boost::asio::error::get_netdb_category() ||
      error.category() == boost::asio::error::get_addrinfo_category()) {
    Raise(kHostNotFound, _(N_("Host not found.")));
  }
  for (const auto& known : kWinsockErrors) {
    if (error.value() == known.systemError &&
        error.category() == boost::system::system_category()) {
      Raise(known.number, _(known.text));
    }
  }
  Raise(error.value(), error.message());
}

}  // namespace setup
