// The listening half of the tests' scripted peers: a socket on the loopback address
// and a stop signal that ends every wait of the thread that serves it.
#pragma once

#include <sys/socket.h>

namespace setup::test {

class LoopbackListener {
 public:
  // Listens on 127.0.0.1 (AF_INET), or on ::1 (AF_INET6); Listening() is false when
  // the system has no ::1. Throws when 127.0.0.1 cannot be had.
  explicit LoopbackListener(sa_family_t family = AF_INET);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  bool Listening() const { return listener_ >= 0; }
  int Port() const { return port_; }
  // The next connection, or -1 once Stop() was called.
  int Accept() const;
  // Waits until fd has something to read; false once Stop() was called.
  bool WaitReadable(int fd) const;
  // Waits until Stop() is called.
  void WaitForStop() const;
  // Ends every wait, now and later.
  void Stop();

 private:
  int listener_ = -1;
  int stop_[2] = {-1, -1};
  int port_ = 0;
};

}  // namespace setup::test
