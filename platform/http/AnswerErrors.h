// How a failed read of an answer reaches the user: an orderly close, a socket failure,
// a broken secure channel, a peer that stopped sending, or an answer the client cannot
// take, said in words and naming the peer that failed: the server, or the proxy.
#pragma once

#include <boost/system/error_code.hpp>
#include <cstdint>
#include <optional>

namespace setup {

enum class Peer { kServer, kProxy };

// "Malformed answer from the server: <reason>" (or the proxy), both translated; reason
// is a text marked with N_.
[[noreturn]] void RaiseMalformedAnswer(const char* reason, Peer from = Peer::kServer);

// True when ec means the peer closed the connection, with or without TLS's notice.
bool IsClosedByPeer(const boost::system::error_code& ec);

// Raises the client's error for a failed read or write: EIdConnClosedGracefully,
// EIdSocketError, or EIdException with the malformed part, the TLS failure, or the stall
// of a peer that went silent or sends too slowly.
[[noreturn]] void RaiseReadError(const boost::system::error_code& ec, Peer from = Peer::kServer);

// How a body was framed and how far it came, for the message of a body cut short.
struct BodyProgress {
  bool chunked = false;
  std::optional<std::uint64_t> length;  // the Content-Length, when the answer gave one
  std::int64_t received = 0;
  bool tunnelled = false;  // through a proxy's tunnel, which may be the one that closed
};

// Raises the error for a failed read of a body: a close before the body's end, or a
// close without TLS's notice where only the close ends the body, says how far the body
// came; other failures as RaiseReadError.
[[noreturn]] void RaiseBodyError(const boost::system::error_code& ec, const BodyProgress& body);

}  // namespace setup
