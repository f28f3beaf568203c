// An open file or folder closed when it goes: a descriptor, or a HANDLE on Windows.
// Header-only, so that the engine module and the loader that checks it each use it
// without linking the other.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace setup::engine {

#ifdef _WIN32
using NativeFile = HANDLE;
inline const NativeFile kNoFile = INVALID_HANDLE_VALUE;
inline void CloseNativeFile(NativeFile file) {
  CloseHandle(file);
}
#else
using NativeFile = int;
inline constexpr NativeFile kNoFile = -1;
inline void CloseNativeFile(NativeFile file) {
  close(file);
}
#endif

class Descriptor {
 public:
  explicit Descriptor(NativeFile file) : file_(file) {}
  ~Descriptor() {
    if (valid()) CloseNativeFile(file_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  NativeFile get() const { return file_; }
  bool valid() const {
#ifdef _WIN32
    return file_ != INVALID_HANDLE_VALUE && file_ != nullptr;
#else
    return file_ >= 0;
#endif
  }

 private:
  NativeFile file_;
};

}  // namespace setup::engine
