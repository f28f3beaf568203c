// A sink of bytes written in order: what the HTTP client fills with a body, whether
// it ends in a file or in memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/Exception.h"

namespace setup {

class TStream {
 public:
  virtual ~TStream() = default;
  // Writes all size bytes at the current position or raises EWriteError.
  virtual void WriteBuffer(const void* data, std::size_t size) = 0;
  // Told, before the first byte, how many bytes will come when that is known; raises
  // when they cannot be taken.
  virtual void Expect(std::int64_t) {}
};

}  // namespace setup
