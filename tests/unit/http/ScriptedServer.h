// A loopback HTTP peer for the client's tests: answers each request it receives with
// the next scripted reply, byte for byte, and keeps every request as it arrived.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/LoopbackListener.h"

namespace setup::test {

struct ScriptedReply {
  enum class After { KeepOpen, Close, Stall, DropNextRequest };
  std::string bytes;
  // Stall: send, then neither read nor close. DropNextRequest: keep the connection
  // open, but close it unanswered once the next request has arrived on it.
  After after = After::KeepOpen;
  // After bytes: filler sent over and over until fillerBytes are out or the client
  // hangs up, so that a test can send far more than it holds.
  std::string filler = {};
  std::size_t fillerBytes = 0;
  // Then each piece in turn, each once beforePiece has returned.
  std::vector<std::string> pieces = {};
  std::function<void(std::size_t piece)> beforePiece = {};
};

struct CapturedRequest {
  int connection;  // 1 for the first connection accepted, and so on
  std::string bytes;
};

class ScriptedServer {
 public:
  enum class Family { IPv4, IPv6 };
  // Listens on 127.0.0.1, or on ::1; Listening() is false when the system has no ::1.
  explicit ScriptedServer(std::vector<ScriptedReply> replies, Family family = Family::IPv4);
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  bool Listening() const { return listener_.Listening(); }
  int Port() const { return listener_.Port(); }
  std::string Host() const { return family_ == Family::IPv6 ? "[::1]" : "127.0.0.1"; }
  std::string BaseUrl() const;  // "http://<host>:<port>/catalogus/korvane/"
  std::vector<CapturedRequest> Requests();
  int Connections();

 private:
  void Serve();
  void ServeConnection(PeerSocket fd, int number);

  std::vector<ScriptedReply> replies_;
  Family family_;
  std::size_t next_ = 0;
  LoopbackListener listener_;
  std::mutex mutex_;
  std::vector<CapturedRequest> requests_;
  int connections_ = 0;
  std::thread thread_;
};

}  // namespace setup::test
