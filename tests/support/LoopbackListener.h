// The listening half of the tests' scripted peers: a socket on the loopback address
// and a stop signal that ends every wait of the thread that serves it, with the few
// socket calls a peer makes, on POSIX sockets or Winsock.
#pragma once

#include <cstddef>
#include <cstdint>

namespace setup::test {

// A connected socket: a file descriptor, or a Winsock SOCKET; -1 for none.
using PeerSocket = std::intptr_t;

class LoopbackListener {
 public:
  // Listens on 127.0.0.1, or on ::1; Listening() is false when the system has no ::1.
  // Throws when 127.0.0.1 cannot be had.
  explicit LoopbackListener(bool ipv6 = false);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  bool Listening() const { return listener_ != -1; }
  int Port() const { return port_; }
  // The next connection, or -1 once Stop() was called.
  PeerSocket Accept() const;
  // Waits until socket has something to read; false once Stop() was called.
  bool WaitReadable(PeerSocket socket) const;
  // Waits until Stop() is called.
  void WaitForStop() const;
  // Ends every wait, now and later.
  void Stop();

  // Sends all of data; false when the peer is gone.
  static bool SendAll(PeerSocket socket, const char* data, std::size_t size);
  // What recv returns: bytes read, 0 at the end, below 0 on a failure.
  static long Receive(PeerSocket socket, char* buffer, std::size_t size);
  // Sends a FIN: whatever the client still sends can be read and dropped.
  static void ShutdownSend(PeerSocket socket);
  static void Close(PeerSocket socket);

 private:
  PeerSocket listener_ = -1;
  // POSIX: a pipe's two ends. Winsock: a datagram socket that Stop() sends to itself,
  // which select() sees as readable from then on.
  PeerSocket stop_[2] = {-1, -1};
  int port_ = 0;
};

// A port on 127.0.0.1 that is bound and never listened on, for as long as the test
// process lives: every connection to it is refused.
int RefusingPort();

}  // namespace setup::test
