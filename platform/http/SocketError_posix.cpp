// POSIX socket errors by their Windows Sockets numbers.
#include <boost/asio/error.hpp>
#include <cerrno>

#include "platform/http/SocketError.h"

namespace setup {
namespace {

struct Number {
  int systemError;
  int number;
};

// Pairs each errno value with the Windows Sockets number it is shown under; an errno missing here
// gives 0, and the caller then reports it under its own value.
constexpr Number kNumbers[] = {
    {EINTR, 10004},         {EACCES, 10013},     {EMFILE, 10024},       {EADDRINUSE, 10048},
    {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},   {ENETUNREACH, 10051},  {ENETRESET, 10052},
    {ECONNABORTED, 10053},  {ECONNRESET, 10054}, {ENOBUFS, 10055},      {ENOTCONN, 10057},
    {EPIPE, 10058},         {ETIMEDOUT, 10060},  {ECONNREFUSED, 10061}, {EHOSTDOWN, 10064},
    {EHOSTUNREACH, 10065},
};

}  // namespace

// Asio puts getaddrinfo failures and the older netdb failures (host not found and the like) in
// these two categories.
bool IsLookupFailure(const boost::system::error_code& error) {
  return error.category() == boost::asio::error::get_netdb_category() ||
         error.category() == boost::asio::error::get_addrinfo_category();
}

int WinsockNumber(const boost::system::error_code& error) {
  // Only system-category codes hold errno values; any other, such as a stall error, yields 0.
  if (error.category() != boost::system::system_category()) return 0;
  for (const auto& known : kNumbers) {
    if (error.value() == known.systemError) return known.number;
  }
  return 0;
}

}  // namespace setup
