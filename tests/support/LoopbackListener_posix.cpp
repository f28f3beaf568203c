/*
 * POSIX sockets with a pipe as the stop signal. Accept, WaitReadable and WaitForStop all poll,
 * with no timeout, on the pipe's read end alongside any socket they wait for. Stop writes one byte
 * that is never read, so each of these waits returns at once from then on. The static helpers pass
 * a PeerSocket, cast to int, to send, recv, shutdown and close. RefusingPort binds its socket once
 * per process.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "support/LoopbackListener.h"

namespace setup::test {

LoopbackListener::LoopbackListener(bool ipv6) {
  sockaddr_storage address{};
  socklen_t length;
  if (ipv6) {
    auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
    v6.sin6_family = AF_INET6;
    v6.sin6_addr = in6addr_loopback;
    length = sizeof v6;
  } else {
    auto& v4 = reinterpret_cast<sockaddr_in&>(address);
    v4.sin_family = AF_INET;
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof v4;
  }
  int pipeEnds[2];
  // The pipe comes first, so a listener that failed on ::1 still has working Stop and WaitForStop.
  if (::pipe(pipeEnds) != 0) throw std::runtime_error("loopback listener cannot make its pipe");
  stop_[0] = pipeEnds[0];
  stop_[1] = pipeEnds[1];
  const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(fd, 8) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // On an IPv6 failure, listener_ stays -1 (so Listening() is false) and port_ stays 0.
    if (!ipv6) throw std::runtime_error("loopback listener cannot listen");
    if (fd >= 0) ::close(fd);
    return;
  }
  // listener_ is set only after bind, listen and getsockname have all succeeded.
  listener_ = fd;
  port_ = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                     : reinterpret_cast<sockaddr_in&>(address).sin_port);
}

LoopbackListener::~LoopbackListener() {
  if (listener_ >= 0) ::close(static_cast<int>(listener_));
  for (const PeerSocket fd : stop_) {
    if (fd >= 0) ::close(static_cast<int>(fd));
  }
}

PeerSocket LoopbackListener::Accept() const {
  // A failed accept4, such as a connection reset before it was taken, goes back to waiting; only
  // the stop signal makes Accept return -1.
  while (WaitReadable(listener_)) {
    const int fd = ::accept4(static_cast<int>(listener_), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return fd;
  }
  return -1;
}

bool LoopbackListener::WaitReadable(PeerSocket socket) const {
  pollfd fds[2] = {{static_cast<int>(socket), POLLIN, 0}, {static_cast<int>(stop_[0]), POLLIN, 0}};
  while (::poll(fds, 2, -1) < 0) {
  }
  // The stop signal wins: when both descriptors are readable, the result is false.
  return (fds[1].revents & POLLIN) == 0;
}

void LoopbackListener::WaitForStop() const {
  pollfd stop{static_cast<int>(stop_[0]), POLLIN, 0};
  while (::poll(&stop, 1, -1) < 0) {
  }
}

void LoopbackListener::Stop() {
  (void)!::write(static_cast<int>(stop_[1]), "x", 1);
}

bool LoopbackListener::SendAll(PeerSocket socket, const char* data, std::size_t size) {
  for (std::size_t sent = 0; sent < size;) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE, so SendAll
    // returns false rather than the process ending. A result of 0 also counts as failure.
    const ssize_t n = ::send(static_cast<int>(socket), data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

long LoopbackListener::Receive(PeerSocket socket, char* buffer, std::size_t size) {
  return static_cast<long>(::recv(static_cast<int>(socket), buffer, size, 0));
}

void LoopbackListener::ShutdownSend(PeerSocket socket) {
  ::shutdown(static_cast<int>(socket), SHUT_WR);
}

void LoopbackListener::Close(PeerSocket socket) {
  ::close(static_cast<int>(socket));
}

int RefusingPort() {
  // A function-local static: the lambda runs once, even across threads. If it throws, the static
  // stays uninitialised and the next call tries again.
  static const int port = [] {
    // Held open, never listened on, until the process ends.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The socket is bound to port 0 but never listened on, and its descriptor is never closed. The
    // port therefore stays taken, and connections to it are refused.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("cannot bind a loopback socket");
    return ntohs(address.sin_port);
  }();
  return port;
}

}  // namespace setup::test
