// A loopback HTTP server for the window's download tests: the first GET is answered by
// the test's own function, which writes to the connection as slowly as it likes; every
// later request gets 404.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace setup::test {

class ScriptedServer {
 public:
  // first answers the first request on the connection fd, from the server's thread.
  explicit ScriptedServer(std::function<void(int fd)> first);
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  std::string BaseUrl() const;
  // Whether the server is being stopped: a slow answer ends then.
  bool Stopping() const { return stop_; }
  // Sends all of bytes; false once the peer has gone.
  static bool Send(int fd, std::string_view bytes);

 private:
  void Serve();

  std::function<void(int)> first_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace setup::test
