#include "unit/http/ScriptedServer.h"

#include <sys/socket.h>
#include <unistd.h>

namespace setup::test {

ScriptedServer::ScriptedServer(std::vector<ScriptedReply> replies, Family family)
    : replies_(std::move(replies)),
      family_(family),
      listener_(family == Family::IPv6 ? AF_INET6 : AF_INET) {
  if (listener_.Listening()) thread_ = std::thread([this] { Serve(); });
}

ScriptedServer::~ScriptedServer() {
  listener_.Stop();
  if (thread_.joinable()) thread_.join();
}

std::string ScriptedServer::BaseUrl() const {
  return "http://" + Host() + ":" + std::to_string(Port()) + "/catalogus/korvane/";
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

void ScriptedServer::Serve() {
  for (int fd; (fd = listener_.Accept()) >= 0;) {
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
      const ssize_t n = listener_.WaitReadable(fd) ? ::recv(fd, chunk, sizeof chunk, 0) : 0;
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
      listener_.WaitForStop();
      break;
    }
  }
  ::close(fd);
}

}  // namespace setup::test
