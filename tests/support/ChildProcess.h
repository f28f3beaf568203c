// A peer program (server, proxy) started by a test and stopped when the test ends.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/LoopbackListener.h"  // RefusingPort, long at home here

namespace setup::test {

class ChildProcess {
 public:
  // Starts argv[0] (searched on PATH) with its arguments; output goes to logFile. The
  // peer is sent SIGTERM when the thread that started it dies, so that a crashed test
  // leaves no server behind.
  ChildProcess(const std::vector<std::string>& argv, const std::string& logFile = "/dev/null");
  ~ChildProcess();  // SIGTERM, then SIGKILL after a grace period
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  int Pid() const { return pid_; }
  bool Running();
  // Waits up to timeoutMs for a TCP listener on 127.0.0.1:port while the peer runs;
  // false when none came or the peer ended (another process may hold the port).
  bool WaitForPort(int port, int timeoutMs = 30000);
  // Waits up to timeoutMs for the peer to write a port number into portFile, then for
  // its listener; 0 when none came.
  int WaitForPortFile(const std::string& portFile, int timeoutMs = 30000);

 private:
  int pid_ = -1;
};

// Starts a peer that can only be told a port number, not pick one itself: start(port)
// is tried on ports that were free a moment ago until the peer listens, since another
// process may take the port first. Sets port; nullptr when no attempt listened.
std::unique_ptr<ChildProcess> StartOnFreePort(
    const std::function<std::unique_ptr<ChildProcess>(int port)>& start, int& port);

// Runs a command to its end and returns its exit status (-1 when it could not run).
int RunCommand(const std::vector<std::string>& argv, const std::string& workingDir = "");

// Runs fn in a forked child process, for what must not touch this one (a mount
// namespace, another user, resource limits), and returns the text fn returned, with
// " (child failed)" added when the child did not end normally.
std::string TextFromChild(const std::function<std::string()>& fn);

// True when the program is found on PATH.
bool HaveProgram(const std::string& name);

}  // namespace setup::test
