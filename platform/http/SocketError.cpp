/*
 * Turns a Boost error code into an EIdSocketError whose message is "Socket Error # <number>", a
 * line break, then a text. A failed name lookup comes first and gets a fixed number, worded for
 * the host or the proxy. Other errors take their Windows Sockets number and, when the table knows
 * it, its translated text; the rest keep the code's own value and system message.
 */
#include "platform/http/SocketError.h"

#include <string>

#include "platform/base/Exception.h"
#include "platform/base/SysUtils.h"
#include "platform/base/Translate.h"

namespace setup {
namespace {

struct WinsockError {
  int number;
  const char* text;
};

// The number every failed lookup is reported under, whatever the system said.
constexpr int kHostNotFound = 11001;

// N_ only marks the texts for translation; _ translates each one when it is raised.
constexpr WinsockError kWinsockErrors[] = {
    {10004, N_("Interrupted system call.")},
    {10013, N_("Access denied.")},
    {10024, N_("Too many open files.")},
    {10048, N_("Address already in use.")},
    {10049, N_("Cannot assign requested address.")},
    {10050, N_("Network is down.")},
    {10051, N_("Network is unreachable.")},
    {10052, N_("Net dropped connection or reset.")},
    {10053, N_("Software caused connection abort.")},
    {10054, N_("Connection reset by peer.")},
    {10055, N_("No buffer space available.")},
    {10057, N_("Socket is not connected.")},
    {10058, N_("Cannot send or receive after socket is closed.")},
    {10060, N_("Connection timed out.")},
    {10061, N_("Connection refused.")},
    {10064, N_("Host is down.")},
    {10065, N_("No route to host.")},
};

[[noreturn]] void Raise(int number, const std::string& text) {
  throw EIdSocketError(Format(_(N_("Socket Error # %d")), number) + "\r\n" + text, number);
}

}  // namespace

void RaiseSocketError(const boost::system::error_code& error, Peer from) {
  // Every way a name lookup fails reads as an unknown host to the user; the proxy's
  // name is one the user typed, and the download server may be fine.
  if (IsLookupFailure(error)) {
    Raise(kHostNotFound,
          from == Peer::kProxy ? _(N_("Proxy server not found.")) : _(N_("Host not found.")));
  }
  // Errors that cannot be mapped give 0, which no entry holds, so they fall through to the raw
  // value.
  const int number = WinsockNumber(error);
  for (const auto& known : kWinsockErrors) {
    if (number == known.number) Raise(known.number, _(known.text));
  }
  Raise(error.value(), error.message());
}

}  // namespace setup
