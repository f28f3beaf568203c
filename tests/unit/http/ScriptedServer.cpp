#include "unit/http/ScriptedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace setup::test {

ScriptedServer::ScriptedServer(std::vector<ScriptedReply> replies, Family family)
    : replies_(std::move(replies)), family_(family) {
  sockaddr_storage address{};
  socklen_t length;
  if (family == Family::IPv6) {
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
  if (::pipe(stop_) != 0) throw std::runtime_error("scripted server cannot make its pipe");
  listener_ = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener_, 8) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (family == Family::IPv4) throw std::runtime_error("scripted server cannot listen");
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
    return;
  }
  port_ = ntohs(family == Family::IPv6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                                       : reinterpret_cast<sockaddr_in&>(address).sin_port);
  thread_ = std::thread([this] { Serve(); });
}

ScriptedServer::~ScriptedServer() {
  (void)!::write(stop_[1], "x", 1);
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) ::close(listener_);
  ::close(stop_[0]);
  ::close(stop_[1]);
}

std::string ScriptedServer::BaseUrl() const {
  return "http://" + Host() + ":" + std::to_string(port_) + "/catalogus/korvane/";
}

bool ScriptedServer::SendAll(int fd, const char* data, std::size_t size) {
  for (std::size_t sent = 0; sent < size;) {
    const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

std::vector<CapturedRequest> ScriptedServer::Requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

int ScriptedServer::Connections() {
  std::lock_guard lock(mutex_);
  return connections_;
}

// False when the test is over.
bool ScriptedServer::WaitReadable(int fd) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
  while (::poll(fds, 2, -1) < 0) {
  }
  return (fds[1].revents & POLLIN) == 0;
}

void ScriptedServer::Serve() {
  while (WaitReadable(listener_)) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    int number;
    {
      std::lock_guard lock(mutex_);
      number = ++connections_;
    }
    ServeConnection(fd, number);
  }
}

// One connection at a time: a client that opens a second one while it still holds the
// first waits, which keeps the capture in the order the client meant.
void ScriptedServer::ServeConnection(int fd, int number) {
  std::string pending;
  bool dropNext = false;
  for (;;) {
    std::size_t end;
    while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
      char chunk[4096];
      const ssize_t n = WaitReadable(fd) ? ::recv(fd, chunk, sizeof chunk, 0) : 0;
      if (n <= 0) {
        ::close(fd);
        return;
      }
      pending.append(chunk, static_cast<std::size_t>(n));
    }
    {
      std::lock_guard lock(mutex_);
      requests_.push_back({number, pending.substr(0, end + 4)});
    }
    pending.erase(0, end + 4);
    if (dropNext || next_ == replies_.size()) break;
    const ScriptedReply& reply = replies_[next_++];
    bool sending = SendAll(fd, reply.bytes.data(), reply.bytes.size());
    for (std::size_t sent = 0; sending && !reply.filler.empty() && sent < reply.fillerBytes;
         sent += reply.filler.size()) {
      sending = SendAll(fd, reply.filler.data(), reply.filler.size());
    }
    for (std::size_t piece = 0; sending && piece < reply.pieces.size(); ++piece) {
      if (reply.beforePiece) reply.beforePiece(piece);
      sending = SendAll(fd, reply.pieces[piece].data(), reply.pieces[piece].size());
    }
    if (reply.after == ScriptedReply::After::Close) break;
    dropNext = reply.after == ScriptedReply::After::DropNextRequest;
    if (reply.after == ScriptedReply::After::Stall) {
      pollfd stop{stop_[0], POLLIN, 0};
      ::poll(&stop, 1, -1);
      break;
    }
  }
  ::close(fd);
}

}  // namespace setup::test
