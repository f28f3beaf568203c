// An open file descriptor closed when it goes; header-only, so that the engine module
// and the loader that checks it each use it without linking the other.
#pragma once

#include <unistd.h>

namespace setup::engine {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace setup::engine
