/*
 * Makes a loopback listener with a backlog of 0 and opens non-blocking client connections to it,
 * one at a time, until one stays pending. Each client waits up to 200 ms to become writable. The
 * first client that does not become writable shows that the queue is full, and only then is port_
 * set. Held owns the listener and every filler, so the queued connections last as long as the
 * object.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "support/FullListener.h"

namespace setup::test {

struct FullListener::Held {
  int listener = -1;
  std::vector<int> fillers;
  ~Held() {
    for (const int fd : fillers) ::close(fd);
    if (listener >= 0) ::close(listener);
  }
};

FullListener::FullListener(bool ipv6) : held_(std::make_unique<Held>()) {
  sockaddr_storage address{};
  socklen_t length = 0;
  if (ipv6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
    in6->sin6_family = AF_INET6;
    in6->sin6_addr = in6addr_loopback;
    length = sizeof *in6;
  } else {
    auto* in4 = reinterpret_cast<sockaddr_in*>(&address);
    in4->sin_family = AF_INET;
    in4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof *in4;
  }
  const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  held_->listener = fd;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(fd, 0) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return;
  // The port is read back with getsockname because bind was given port 0.
  const int port = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                              : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  // Connections until one stays pending: from then on the queue takes no more.
  for (int i = 0; i < 16; ++i) {
    const int client = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ::connect(client, reinterpret_cast<sockaddr*>(&address), length);
    held_->fillers.push_back(client);
    pollfd wait{client, POLLOUT, 0};
    // A timeout means this connection is still pending. If all 16 connections complete, port_
    // stays 0 and Full() is false.
    if (::poll(&wait, 1, 200) == 0) {
      port_ = port;
      return;
    }
  }
}

FullListener::~FullListener() = default;

}  // namespace setup::test
