// Socket failures reported the way Windows Sockets numbers and words them, so that a
// user sees the same message whatever system the installer runs on.
#pragma once

#include <boost/system/error_code.hpp>

namespace setup {

// True when error is a failed name lookup, whichever way the system says so.
bool IsLookupFailure(const boost::system::error_code& error);
// The Windows Sockets number of a system's socket error; 0 for any other error.
int WinsockNumber(const boost::system::error_code& error);

// Raises EIdSocketError: "Socket Error # <number>" CR LF <text>.
[[noreturn]] void RaiseSocketError(const boost::system::error_code& error);

}  // namespace setup
