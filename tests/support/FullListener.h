// A loopback listener that never accepts, its queue filled: a new connection to it
// neither completes nor is refused, as with a host that drops the attempt. Linux's stack
// behaves so; a Windows test program asks the peer host for one on the Linux side.
#pragma once

#include <memory>

namespace setup::test {

class FullListener {
 public:
  // On 127.0.0.1, or on ::1.
  explicit FullListener(bool ipv6);
  ~FullListener();
  FullListener(const FullListener&) = delete;
  FullListener& operator=(const FullListener&) = delete;

  // False when no connection stayed pending (no ::1 on this machine, or no peer host).
  bool Full() const { return port_ != 0; }
  int Port() const { return port_; }

 private:
  struct Held;
  std::unique_ptr<Held> held_;
  int port_ = 0;
};

}  // namespace setup::test
