/*
 * Runs a one-shot HTTP server on a loopback port picked by the kernel. Serve, on its own thread,
 * reads each request's header and hands the first connection to the test's function; every later
 * one gets an empty 404. The destructor sets stop_ and shuts the listener down, which ends Serve.
 */
#include "gui/window/ScriptedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace setup::test {

ScriptedServer::ScriptedServer(std::function<void(int fd)> first) : first_(std::move(first)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  auto* any = reinterpret_cast<sockaddr*>(&address);
  // address.sin_port is still zero here, so bind takes any free port, and getsockname writes the
  // chosen one back into address.
  if (::bind(listener_, any, size) == 0 && ::listen(listener_, 4) == 0 &&
      ::getsockname(listener_, any, &size) == 0) {
    port_ = ntohs(address.sin_port);
    // If any socket step failed, no thread starts and port_ stays 0.
    thread_ = std::thread([this] { Serve(); });
  }
}

ScriptedServer::~ScriptedServer() {
  stop_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  if (thread_.joinable()) thread_.join();
  ::close(listener_);
}

std::string ScriptedServer::BaseUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/catalogus/korvane/";
}

void ScriptedServer::Serve() {
  for (bool first = true; !stop_; first = false) {
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    std::string request;
    char chunk[1024];
    // Reads only up to the blank line ending the headers; any body is ignored.
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
      if (got <= 0) break;
      request.append(chunk, static_cast<std::size_t>(got));
    }
    if (first)
      first_(fd);
    else
      Send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    ::close(fd);
  }
}

bool ScriptedServer::Send(int fd, std::string_view bytes) {
  for (std::size_t sent = 0; sent < bytes.size();) {
    // MSG_NOSIGNAL turns a vanished peer into an error return instead of SIGPIPE, and the loop
    // resends whatever part send left unsent.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace setup::test
