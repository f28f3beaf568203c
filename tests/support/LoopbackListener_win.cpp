// Winsock: select() over the socket and a datagram socket that Stop() makes readable.
#include <winsock2.h>
// After winsock2.h, which it needs.
#include <ws2tcpip.h>

#include <stdexcept>

#include "support/LoopbackListener.h"

namespace setup::test {
namespace {

// INVALID_SOCKET is all bits set, which reads as -1 in a PeerSocket, so -1 means "none" on both
// platforms.
SOCKET Handle(PeerSocket socket) {
  return static_cast<SOCKET>(socket);
}

// Calls WSAStartup once for each object; the code holds these objects only as function-local
// statics, so each site starts Winsock once.
struct Winsock {
  Winsock() {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("no Winsock");
  }
};

}  // namespace

LoopbackListener::LoopbackListener(bool ipv6) {
  // Winsock is started at the first construction; if WSAStartup fails, the exception leaves the
  // static unset and the next construction tries again.
  static const Winsock winsock;
  sockaddr_storage address{};
  int length;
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
  // The stop signal: a datagram socket on 127.0.0.1 that Stop() sends one byte to and
  // nobody reads, so that it stays readable.
  sockaddr_in stopAddress{};
  // The stop socket binds to port 0, learns its port with getsockname and then connects to itself,
  // so Stop can send to it with a plain send and no address.
  stopAddress.sin_family = AF_INET;
  stopAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int stopLength = sizeof stopAddress;
  const SOCKET stop = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (stop == INVALID_SOCKET ||
      ::bind(stop, reinterpret_cast<sockaddr*>(&stopAddress), stopLength) != 0 ||
      ::getsockname(stop, reinterpret_cast<sockaddr*>(&stopAddress), &stopLength) != 0 ||
      ::connect(stop, reinterpret_cast<sockaddr*>(&stopAddress), stopLength) != 0)
    throw std::runtime_error("loopback listener cannot make its stop signal");
  // Only stop_[0] is used on Windows; stop_[1] stays -1, and the destructor closes only stop_[0].
  stop_[0] = static_cast<PeerSocket>(stop);
  const SOCKET fd = ::socket(address.ss_family, SOCK_STREAM, 0);
  if (fd == INVALID_SOCKET || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(fd, 8) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // As on POSIX, only an IPv6 failure is tolerated. A missing stop signal, by contrast, always
    // throws.
    if (!ipv6) throw std::runtime_error("loopback listener cannot listen");
    if (fd != INVALID_SOCKET) ::closesocket(fd);
    return;
  }
  listener_ = static_cast<PeerSocket>(fd);
  port_ = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                     : reinterpret_cast<sockaddr_in&>(address).sin_port);
}

LoopbackListener::~LoopbackListener() {
  if (listener_ != -1) ::closesocket(Handle(listener_));
  if (stop_[0] != -1) ::closesocket(Handle(stop_[0]));
}

PeerSocket LoopbackListener::Accept() const {
  while (WaitReadable(listener_)) {
    // A failed accept goes back to waiting; only the stop signal gives -1.
    const SOCKET fd = ::accept(Handle(listener_), nullptr, nullptr);
    if (fd != INVALID_SOCKET) return static_cast<PeerSocket>(fd);
  }
  return -1;
}

bool LoopbackListener::WaitReadable(PeerSocket socket) const {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(Handle(socket), &readable);
  FD_SET(Handle(stop_[0]), &readable);
  // Winsock ignores select's first argument. With a null timeout, select blocks until one of the
  // sockets is readable.
  while (::select(0, &readable, nullptr, nullptr, nullptr) == SOCKET_ERROR) {
  }
  // select leaves only the ready sockets in the set, so a present stop socket means false even
  // when socket is ready too.
  return !FD_ISSET(Handle(stop_[0]), &readable);
}

void LoopbackListener::WaitForStop() const {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(Handle(stop_[0]), &readable);
  while (::select(0, &readable, nullptr, nullptr, nullptr) == SOCKET_ERROR) {
  }
}

void LoopbackListener::Stop() {
  ::send(Handle(stop_[0]), "x", 1, 0);
}

bool LoopbackListener::SendAll(PeerSocket socket, const char* data, std::size_t size) {
  for (std::size_t sent = 0; sent < size;) {
    // Each chunk's length is cast to int, because Winsock's send takes an int.
    const int n = ::send(Handle(socket), data + sent, static_cast<int>(size - sent), 0);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

long LoopbackListener::Receive(PeerSocket socket, char* buffer, std::size_t size) {
  // SOCKET_ERROR is -1, so a failure still comes back below 0.
  return ::recv(Handle(socket), buffer, static_cast<int>(size), 0);
}

void LoopbackListener::ShutdownSend(PeerSocket socket) {
  ::shutdown(Handle(socket), SD_SEND);
}

void LoopbackListener::Close(PeerSocket socket) {
  ::closesocket(Handle(socket));
}

int RefusingPort() {
  // RefusingPort can be called before any listener exists, so it starts Winsock itself.
  static const Winsock winsock;
  static const int port = [] {
    // Held open, never listened on, until the process ends.
    const SOCKET fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (fd == INVALID_SOCKET || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("cannot bind a loopback socket");
    // The socket is bound but never listened on, and it stays open, so every connection to this
    // port is refused.
    return ntohs(address.sin_port);
  }();
  return port;
}

}  // namespace setup::test
