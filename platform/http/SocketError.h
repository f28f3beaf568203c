// Socket failures reported the way Windows Sockets numbers and words them, so that a
// user sees the same message whatever system the installer runs on.
#pragma once

#include <boost/system/error_code.hpp>

namespace setup {

// Raises EIdSocketError: "Socket Error # <number>" CR LF <text>.
[[noreturn]] void RaiseSocketError(const boost::system::error_code& error);

}  // namespace setup
