// Socket failures reported the way Windows Sockets numbers and words them, so that a
// user sees the same message whatever system the installer runs on.
#pragma once

#include <boost/system/error_code.hpp>

#include "platform/http/AnswerErrors.h"

namespace setup {

// True when error is a failed name lookup, whichever way the system says so.
bool IsLookupFailure(const boost::system::error_code& error);
// The Windows Sockets number of a system's socket error; 0 for any other error.
int WinsockNumber(const boost::system::error_code& error);

// Raises EIdSocketError: "Socket Error # <number>" CR LF <text>. A name that cannot be
// looked up is the proxy's when from says so, else the host's.
[[noreturn]] void RaiseSocketError(const boost::system::error_code& error,
                                   Peer from = Peer::kServer);

}  // namespace setup
