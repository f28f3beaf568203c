// The socket's system calls on POSIX: waits through poll, reads through recv without
// blocking, connects on sockets made non-blocking and close-on-exec from the start.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/error.hpp>
#include <cerrno>

#include "platform/http/TimedSocket.h"

namespace setup {
namespace {

// Reads errno, so it must come straight after the failing call, before another call can overwrite
// it.
boost::system::error_code LastError() {
  return {errno, boost::system::system_category()};
}

}  // namespace

int TimedSocket::PollOnce(Ready events, int sliceMs, boost::system::error_code& ec) {
  const short wantedEvents = events == kReadable ? POLLIN : POLLOUT;
  pollfd wanted{socket_.native_handle(), wantedEvents, 0};
  const int ready = ::poll(&wanted, 1, sliceMs);
  if (ready > 0) return 1;
  // An interrupted poll counts as time run out (0), so Wait loops and works out the time left
  // rather than failing.
  if (ready < 0 && errno != EINTR) {
    ec = LastError();
    return -1;
  }
  return 0;
}

std::size_t TimedSocket::ReceiveNow(void* data, std::size_t size, boost::system::error_code& ec) {
  for (;;) {
    // MSG_DONTWAIT keeps this one read from blocking, whatever mode the socket is in.
    const ssize_t n = ::recv(socket_.native_handle(), data, size, MSG_DONTWAIT);
    if (n > 0) {
      ec = {};
      return static_cast<std::size_t>(n);
    }
    // Zero bytes means the peer closed in order; Receive passes eof on, since only would_block
    // makes it wait.
    if (n == 0) {
      ec = boost::asio::error::eof;
      return 0;
    }
    if (errno == EINTR) continue;
    // EAGAIN and EWOULDBLOCK may be different values, so both are tested.
    ec = errno == EAGAIN || errno == EWOULDBLOCK ? boost::asio::error::would_block : LastError();
    return 0;
  }
}

boost::system::error_code TimedSocket::StartConnect(Socket& attempt, const Endpoint& endpoint) {
  // Non-blocking and close-on-exec are set when the socket is made, so no child process started
  // meanwhile inherits it.
  const int fd =
      ::socket(endpoint.protocol().family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return LastError();
  boost::system::error_code ec;
  attempt.assign(endpoint.protocol(), fd, ec);
  // Until assign succeeds, attempt does not own fd, so it is closed by hand.
  if (ec) {
    ::close(fd);
    return ec;
  }
  // EINPROGRESS means the connect is under way; WaitConnects and ConnectResult report how it ends.
  if (::connect(fd, endpoint.data(), static_cast<socklen_t>(endpoint.size())) != 0 &&
      errno != EINPROGRESS) {
    return LastError();
  }
  return {};
}

boost::system::error_code TimedSocket::WaitConnects(const std::vector<Socket*>& attempts,
                                                    int sliceMs, std::vector<char>& ended) {
  std::vector<pollfd> waits;
  for (Socket* attempt : attempts) waits.push_back({attempt->native_handle(), POLLOUT, 0});
  const int ready = ::poll(waits.data(), waits.size(), sliceMs);
  if (ready < 0) return errno == EINTR ? boost::system::error_code() : LastError();
  // Any event, error or hangup included, marks an end; ConnectResult tells success from failure.
  for (std::size_t i = 0; i < waits.size(); ++i) ended[i] = waits[i].revents != 0;
  return {};
}

boost::system::error_code TimedSocket::ConnectResult(Socket& attempt) {
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(attempt.native_handle(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
    return LastError();
  }
  // A zero SO_ERROR gives an empty error code, which Connect reads as connected.
  return {error, boost::system::system_category()};
}

}  // namespace setup
