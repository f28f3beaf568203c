// Peers started by a test process end with it, where the test process starts them
// itself (POSIX; on Windows a script on the Linux side runs them).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "support/ChildProcess.h"
#include "support/FixtureChecks.h"
#include "support/Peers.h"
#include "support/TempDir.h"

namespace setup::test {
namespace {

// A test process that crashes takes its peers with it: none is left listening for the
// next run to trip over.
TEST(PeerLifetimeTest, PeerEndsWithTheProcessThatStartedIt) {
  SETUP_REQUIRE_PEER(HaveProgram("python3"), "python3");
  TempDir site;
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t testProcess = fork();
  ASSERT_GE(testProcess, 0);
  if (testProcess == 0) {
    StaticServer server(site.Path());
    const int port = server.Started() ? server.Port() : 0;
    if (write(pipeFds[1], &port, sizeof port) != sizeof port) _exit(1);
    pause();  // until killed, as a crash would end it
    _exit(0);
  }
  close(pipeFds[1]);
  int port = 0;
  const bool reported = read(pipeFds[0], &port, sizeof port) == sizeof port;
  close(pipeFds[0]);
  kill(testProcess, SIGKILL);
  waitpid(testProcess, nullptr, 0);
  ASSERT_TRUE(reported && port != 0);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool listening = true;
  while (listening && std::chrono::steady_clock::now() < deadline) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    listening = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    if (listening) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(listening) << "the server outlived the process that started it";
}

}  // namespace
}  // namespace setup::test
