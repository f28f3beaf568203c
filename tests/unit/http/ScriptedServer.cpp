#include "unit/http/ScriptedServer.h"

namespace setup::test {

ScriptedServer::ScriptedServer(std::vector<ScriptedReply> replies, Family family)
    : replies_(std::move(replies)), family_(family), listener_(family == Family::IPv6) {
  if (listener_.Listening()) thread_ = std::thread([this] { Serve(); });
}

ScriptedServer::~ScriptedServer() {
  listener_.Stop();
  if (thread_.joinable()) thread_.join();
}

std::string ScriptedServer::BaseUrl() const {
  return "http://" + Host() + ":" + std::to_string(Port()) + "/catalogus/korvane/";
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
  for (PeerSocket fd; (fd = listener_.Accept()) != -1;) {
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
void ScriptedServer::ServeConnection(PeerSocket fd, int number) {
  std::string pending;
  bool dropNext = false;
  for (;;) {
    std::size_t end;
    while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
      char chunk[4096];
      const long n =
          listener_.WaitReadable(fd) ? LoopbackListener::Receive(fd, chunk, sizeof chunk) : 0;
      if (n <= 0) {
        LoopbackListener::Close(fd);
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
    bool sending = LoopbackListener::SendAll(fd, reply.bytes.data(), reply.bytes.size());
    // The filler goes out in blocks of some tens of kilobytes: a send per byte of filler
    // would take minutes where each send is a round trip, as under Wine.
    std::string block;
    while (!reply.filler.empty() && block.size() < 32768) block += reply.filler;
    for (std::size_t sent = 0; sending && !block.empty() && sent < reply.fillerBytes;
         sent += block.size()) {
      sending = LoopbackListener::SendAll(fd, block.data(), block.size());
    }
    for (std::size_t piece = 0; sending && piece < reply.pieces.size(); ++piece) {
      if (reply.beforePiece) reply.beforePiece(piece);
      sending =
          LoopbackListener::SendAll(fd, reply.pieces[piece].data(), reply.pieces[piece].size());
    }
    if (reply.after == ScriptedReply::After::Close) break;
    dropNext = reply.after == ScriptedReply::After::DropNextRequest;
    if (reply.after == ScriptedReply::After::Stall) {
      listener_.WaitForStop();
      break;
    }
  }
  LoopbackListener::Close(fd);
}

}  // namespace setup::test
