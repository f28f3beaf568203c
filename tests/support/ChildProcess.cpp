/*
 * Test helpers for child processes and loopback ports. ChildProcess forks and execs a program with
 * its output sent to a log and kills it on destruction; WaitForPort and WaitForPortFile poll until
 * it listens. StartOnFreePort, RunCommand, HaveProgram and TextFromChild build on the same fork,
 * exec and wait pattern. Every forked child first arranges to receive SIGTERM when the test
 * process dies.
 */
#include "support/ChildProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace setup::test {
namespace {

// The pointers borrow args' buffers, so args must outlive the result; execvp does not write
// through them.
std::vector<char*> Argv(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// In the child between fork and exec: only async-signal-safe calls.
void DieWithParent(pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The parent may die before prctl takes effect; then getppid differs and the child exits at
  // once.
  if (getppid() != parent) _exit(127);
}

int LoopbackSocket(sockaddr_in& addr) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("cannot open a socket");
  addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // sin_port is zero, so the kernel picks the port and getsockname reads it back.
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(fd);
    throw std::runtime_error("cannot bind a loopback socket");
  }
  return fd;
}

int FreePort() {
  sockaddr_in addr{};
  const int fd = LoopbackSocket(addr);
  // Closing frees the port again, so another process may take it before the child binds;
  // StartOnFreePort tries up to five ports.
  close(fd);
  return ntohs(addr.sin_port);
}

bool CanConnect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& logFile) {
  auto args = Argv(argv);
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("cannot start " + argv.front());
  if (pid_ == 0) {
    DieWithParent(parent);
    const int in = open("/dev/null", O_RDONLY);
    // stdout and stderr both append to the log, so restarts add to it rather than replace it.
    const int out = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (in < 0 || out < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    execvp(args[0], args.data());
    // Reached only if execvp failed; 127 is the exit code for that.
    _exit(127);
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // 50 polls of 20 ms give the child about a second after SIGTERM before SIGKILL; the final
  // waitpid reaps it.
  for (int i = 0; i < 50; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

bool ChildProcess::Running() {
  // WNOHANG returns 0 only while the child is alive; once reaped, later calls return -1 and so
  // false.
  return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0;
}

bool ChildProcess::WaitForPort(int port, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (!Running()) return false;
    // Running is asked again so a child that exited just after the connect counts as failed.
    if (CanConnect(port)) return Running();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

int ChildProcess::WaitForPortFile(const std::string& portFile, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline && Running()) {
    int port = 0;
    // A missing or empty file fails the read and the loop retries; once a port is read,
    // WaitForPort gets the full timeout again.
    if (std::ifstream(portFile) >> port && port > 0) return WaitForPort(port, timeoutMs) ? port : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}

std::unique_ptr<ChildProcess> StartOnFreePort(
    const std::function<std::unique_ptr<ChildProcess>(int port)>& start, int& port) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    port = FreePort();
    // A process whose port did not open is destroyed when the next attempt replaces it, which
    // kills it; port keeps the last value tried.
    auto process = start(port);
    if (process->WaitForPort(port)) return process;
  }
  return nullptr;
}

int RunCommand(const std::vector<std::string>& argv, const std::string& workingDir) {
  auto args = Argv(argv);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    DieWithParent(parent);
    if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) _exit(127);
    const int devnull = open("/dev/null", O_WRONLY);
    // Only stdout is discarded; stderr still reaches the test's own output.
    dup2(devnull, 1);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by a signal reports -1, like a failed fork.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string list = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // The <= lets an empty last entry be seen; empty entries are skipped rather than taken as the
  // current folder.
  while (start <= list.size()) {
    const std::size_t end = list.find(':', start);
    const std::string dir =
        list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty() && access((std::filesystem::path(dir) / name).c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

// Runs fn in a forked child so its effects stay out of the test process, and returns its text
// through a pipe.
std::string TextFromChild(const std::function<std::string()>& fn) {
  int channel[2];
  if (::pipe(channel) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid < 0) return "no child";
  if (pid == 0) {
    ::close(channel[0]);
    std::string text;
    try {
      text = fn();
    } catch (const std::exception& error) {
      text = std::string("exception: ") + error.what();
    }
    [[maybe_unused]] const ssize_t sent = ::write(channel[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string text;
  char buffer[512];
  // Reads until end of file, which comes once the child has exited and its write end is closed.
  for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  ::close(channel[0]);
  int status = 0;
  // A child that did not exit with status 0 marks the text with " (child failed)".
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    text += " (child failed)";
  return text;
}

}  // namespace setup::test
