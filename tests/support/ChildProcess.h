// A peer program (server, proxy) started by a test and stopped when the test ends.
#pragma once

#include <string>
#include <vector>

namespace setup::test {

class ChildProcess {
 public:
  // Starts argv[0] (searched on PATH) with its arguments; output goes to logFile.
  ChildProcess(const std::vector<std::string>& argv, const std::string& logFile = "/dev/null");
  ~ChildProcess();  // SIGTERM, then SIGKILL after a grace period
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  int Pid() const { return pid_; }
  bool Running();
  // Waits up to timeoutMs for a TCP listener on 127.0.0.1:port; false when none came.
  bool WaitForPort(int port, int timeoutMs = 10000);

 private:
  int pid_ = -1;
};

// A TCP port on 127.0.0.1 that was free a moment ago.
int FreePort();

// Runs a command to its end and returns its exit status (-1 when it could not run).
int RunCommand(const std::vector<std::string>& argv, const std::string& workingDir = "");

// True when the program is found on PATH.
bool HaveProgram(const std::string& name);

}  // namespace setup::test
