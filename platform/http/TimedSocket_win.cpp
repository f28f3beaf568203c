// The socket's system calls on Windows: waits through select, which (unlike WSAPoll on
// older Windows) also reports a connect that failed; reads through recv on a socket that
// does not block, so that a read that finds bytes costs one call.
#include <winsock2.h>

#include <algorithm>
#include <boost/asio/error.hpp>

#include "platform/http/TimedSocket.h"

namespace setup {
namespace {

boost::system::error_code LastSocketError() {
  return {WSAGetLastError(), boost::system::system_category()};
}

timeval Slice(int sliceMs) {
  return {sliceMs / 1000, (sliceMs % 1000) * 1000};
}

}  // namespace

int TimedSocket::PollOnce(Ready events, int sliceMs, boost::system::error_code& ec) {
  const SOCKET socket = socket_.native_handle();
  fd_set wanted;
  fd_set failed;
  FD_ZERO(&wanted);
  FD_ZERO(&failed);
  FD_SET(socket, &wanted);
  FD_SET(socket, &failed);
  timeval slice = Slice(sliceMs);
  const int ready =
      ::select(0, events == kReadable ? &wanted : nullptr, events == kWritable ? &wanted : nullptr,
               &failed, sliceMs < 0 ? nullptr : &slice);
  if (ready > 0) return 1;
  if (ready == SOCKET_ERROR) {
    ec = LastSocketError();
    return -1;
  }
  return 0;
}

std::size_t TimedSocket::ReceiveNow(void* data, std::size_t size, boost::system::error_code& ec) {
  const int wanted = static_cast<int>(std::min<std::size_t>(size, 1u << 30));
  const int n = ::recv(socket_.native_handle(), static_cast<char*>(data), wanted, 0);
  if (n > 0) {
    ec = {};
    return static_cast<std::size_t>(n);
  }
  if (n == 0) {
    ec = boost::asio::error::eof;
    return 0;
  }
  ec = WSAGetLastError() == WSAEWOULDBLOCK ? boost::asio::error::would_block : LastSocketError();
  return 0;
}

boost::system::error_code TimedSocket::StartConnect(Socket& attempt, const Endpoint& endpoint) {
  boost::system::error_code ec;
  attempt.open(endpoint.protocol(), ec);
  if (!ec) attempt.native_non_blocking(true, ec);
  if (ec) return ec;
  // Sockets are handles that a started program would otherwise inherit.
  const SOCKET socket = attempt.native_handle();
  SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
  if (::connect(socket, endpoint.data(), static_cast<int>(endpoint.size())) != 0) {
    const int error = WSAGetLastError();
    if (error != WSAEWOULDBLOCK && error != WSAEINPROGRESS) {
      return {error, boost::system::system_category()};
    }
  }
  return {};
}

boost::system::error_code TimedSocket::WaitConnects(const std::vector<Socket*>& attempts,
                                                    int sliceMs, std::vector<char>& ended) {
  // A connect that succeeded shows as writable, one that failed as an exception.
  fd_set connected;
  fd_set failed;
  FD_ZERO(&connected);
  FD_ZERO(&failed);
  for (Socket* attempt : attempts) {
    const SOCKET socket = attempt->native_handle();
    FD_SET(socket, &connected);
    FD_SET(socket, &failed);
  }
  timeval slice = Slice(sliceMs);
  if (::select(0, nullptr, &connected, &failed, &slice) == SOCKET_ERROR) return LastSocketError();
  for (std::size_t i = 0; i < attempts.size(); ++i) {
    const SOCKET socket = attempts[i]->native_handle();
    ended[i] = FD_ISSET(socket, &connected) || FD_ISSET(socket, &failed);
  }
  return {};
}

boost::system::error_code TimedSocket::ConnectResult(Socket& attempt) {
  int error = 0;
  int length = sizeof error;
  if (::getsockopt(attempt.native_handle(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error),
                   &length) != 0) {
    return LastSocketError();
  }
  return {error, boost::system::system_category()};
}

}  // namespace setup
