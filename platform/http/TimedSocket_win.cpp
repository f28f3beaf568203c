// The socket's waits through select, which (unlike WSAPoll on older Windows) also reports
// a connect that failed; its reads through recv once select saw something to take.
#include <winsock2.h>

#include <algorithm>
#include <boost/asio/error.hpp>

#include "platform/http/TimedSocket.h"

namespace setup {
namespace {

boost::system::error_code LastSocketError() {
  return {WSAGetLastError(), boost::system::system_category()};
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
  timeval slice{sliceMs / 1000, (sliceMs % 1000) * 1000};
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

bool TimedSocket::Readable() {
  boost::system::error_code ignored;
  return PollOnce(kReadable, 0, ignored) > 0;
}

std::size_t TimedSocket::Receive(void* data, std::size_t size, boost::system::error_code& ec) {
  // A fast transfer never waits; the tick is owed all the same.
  if (tick_) tick_();
  if (size == 0) {
    ec = {};
    return 0;
  }
  if (PollOnce(kReadable, 0, ec) == 0 && !Wait(kReadable, timeoutMs_, ec)) return 0;
  if (ec) return 0;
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
  ec = LastSocketError();
  return 0;
}

boost::system::error_code TimedSocket::Connect(
    const boost::asio::ip::tcp::resolver::results_type& endpoints) {
  boost::system::error_code ec = boost::asio::error::host_not_found;
  for (const auto& entry : endpoints) {
    boost::system::error_code ignored;
    socket_.close(ignored);
    socket_.open(entry.endpoint().protocol(), ec);
    if (ec) continue;
    // Non-blocking while it connects, so that the wait can tick; blocking again after.
    socket_.native_non_blocking(true, ec);
    if (ec) continue;
    const auto endpoint = entry.endpoint();
    if (::connect(socket_.native_handle(), endpoint.data(), static_cast<int>(endpoint.size())) !=
        0) {
      ec = LastSocketError();
    }
    if (ec == boost::asio::error::in_progress || ec == boost::asio::error::would_block) {
      ec = {};
      if (Wait(kWritable, -1, ec)) {
        int error = 0;
        int length = sizeof error;
        if (::getsockopt(socket_.native_handle(), SOL_SOCKET, SO_ERROR,
                         reinterpret_cast<char*>(&error), &length) != 0) {
          error = WSAGetLastError();
        }
        if (error != 0) ec.assign(error, boost::system::system_category());
      }
    }
    if (!ec) socket_.native_non_blocking(false, ec);
    if (!ec) return ec;
  }
  boost::system::error_code ignored;
  socket_.close(ignored);
  return ec;
}

}  // namespace setup
