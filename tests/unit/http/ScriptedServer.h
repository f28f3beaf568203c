// A loopback HTTP peer for the client's tests: answers each request it receives with
// the next scripted reply, byte for byte, and keeps every request as it arrived.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace setup::test {

struct ScriptedReply {
  enum class After { KeepOpen, Close, Stall, DropNextRequest };
  std::string bytes;
  // Stall: send, then neither read nor close. DropNextRequest: keep the connection
  // open, but close it unanswered once the next request has arrived on it.
  After after = After::KeepOpen;
};

struct CapturedRequest {
  int connection;  // 1 for the first connection accepted, and so on
  std::string bytes;
};

class ScriptedServer {
 public:
  explicit ScriptedServer(std::vector<ScriptedReply> replies);
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  int Port() const { return port_; }
  std::string BaseUrl() const;  // "http://127.0.0.1:<port>/catalogus/korvane/"
  std::vector<CapturedRequest> Requests();
  int Connections();

 private:
  void Serve();
  void ServeConnection(int fd, int number);
  bool WaitReadable(int fd);

  std::vector<ScriptedReply> replies_;
  std::size_t next_ = 0;
  int listener_ = -1;
  int stop_[2] = {-1, -1};
  int port_ = 0;
  std::mutex mutex_;
  std::vector<CapturedRequest> requests_;
  int connections_ = 0;
  std::thread thread_;
};

}  // namespace setup::test
