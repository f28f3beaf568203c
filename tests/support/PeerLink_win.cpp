#include <winsock2.h>
// After winsock2.h, which it needs.
#include <ws2tcpip.h>

#include <cstdlib>
#include <stdexcept>

#include "support/PeerLink.h"
#include "support/PeerProtocol.h"

namespace setup::test {

PeerLink::PeerLink() {
  // WSAStartup runs once per process. A failure is remembered and is not retried.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  const char* port = std::getenv("SETUP_PEER_HOST");
  if (!started || port == nullptr) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // atoi gives 0 for text that is not a number, so such a value makes the connect fail.
  address.sin_port = htons(static_cast<u_short>(std::atoi(port)));
  const SOCKET fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd == INVALID_SOCKET) return;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::closesocket(fd);
    return;
  }
  socket_ = static_cast<PeerSocket>(fd);
}

PeerLink::~PeerLink() {
  if (socket_ != -1) LoopbackListener::Close(socket_);
}

std::vector<std::string> PeerLink::Ask(const std::vector<std::string>& request) {
  if (socket_ == -1) return {};
  const std::string bytes = EncodeMessage(request);
  if (!LoopbackListener::SendAll(socket_, bytes.data(), bytes.size())) return {};
  std::vector<std::string> answer;
  // Reads until pending_ holds a whole message. If recv ends or fails first, the answer is empty.
  while (!DecodeMessage(pending_, answer)) {
    char chunk[4096];
    const long n = LoopbackListener::Receive(socket_, chunk, sizeof chunk);
    if (n <= 0) return {};
    pending_.append(chunk, static_cast<std::size_t>(n));
  }
  return answer;
}

int PeerLink::AskNumber(const std::vector<std::string>& request) {
  const auto answer = Ask(request);
  return answer.empty() ? 0 : std::atoi(answer[0].c_str());
}

}  // namespace setup::test
