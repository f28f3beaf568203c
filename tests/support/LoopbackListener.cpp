/*
 * Listens on a loopback address and pairs the socket with a pipe that serves as the stop signal.
 * Stop writes one byte to the pipe, and nothing ever reads it back, so the read end stays
 * readable. Every poll made from then on, in Accept, WaitReadable or WaitForStop, returns at once.
 */
#include "support/LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <stdexcept>

namespace setup::test {

LoopbackListener::LoopbackListener(sa_family_t family) {
  sockaddr_storage address{};
  socklen_t length;
  if (family == AF_INET6) {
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
  // The pipe is made before the socket, so even a failed ::1 listener has a stop signal for
  // WaitForStop and Stop.
  if (::pipe(stop_) != 0) throw std::runtime_error("loopback listener cannot make its pipe");
  listener_ = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener_, 8) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // Only an IPv6 failure is tolerated: listener_ becomes -1 and port_ stays 0.
    if (family != AF_INET6) throw std::runtime_error("loopback listener cannot listen");
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
    return;
  }
  port_ = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                                   : reinterpret_cast<sockaddr_in&>(address).sin_port);
}

LoopbackListener::~LoopbackListener() {
  if (listener_ >= 0) ::close(listener_);
  for (const int fd : stop_) {
    if (fd >= 0) ::close(fd);
  }
}

int LoopbackListener::Accept() const {
  while (WaitReadable(listener_)) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return fd;
  }
  return -1;
}

bool LoopbackListener::WaitReadable(int fd) const {
  pollfd fds[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
  // A failed poll, for example one interrupted by a signal, is simply retried; there is no
  // timeout.
  while (::poll(fds, 2, -1) < 0) {
  }
  // The result is false whenever the pipe is readable, even if fd is readable too.
  return (fds[1].revents & POLLIN) == 0;
}

void LoopbackListener::WaitForStop() const {
  pollfd stop{stop_[0], POLLIN, 0};
  while (::poll(&stop, 1, -1) < 0) {
  }
}

void LoopbackListener::Stop() {
  (void)!::write(stop_[1], "x", 1);
}

}  // namespace setup::test
