// How a failed read of an answer reaches the user: an orderly close, a socket failure,
// a broken secure channel, or an answer the client cannot take, said in words.
#pragma once

#include <boost/system/error_code.hpp>

namespace setup {

// "Malformed answer from the server: <reason>", both translated; reason is a text
// marked with N_.
[[noreturn]] void RaiseMalformedAnswer(const char* reason);

// True when ec means the peer closed the connection, with or without TLS's notice.
bool IsClosedByPeer(const boost::system::error_code& ec);

// Raises the client's error for a failed read or write: EIdConnClosedGracefully,
// EIdSocketError, or EIdException with the malformed part or the TLS failure.
[[noreturn]] void RaiseReadError(const boost::system::error_code& ec);

}  // namespace setup
