// A file opened by its Windows path text for writing a download straight to disk.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/base/FileSystem.h"
#include "platform/files/Stream.h"

namespace setup {

class TFileStream : public TStream {
 public:
  enum class Mode { fmCreate };

  // Creates the file, or empties an existing one, opened for reading and writing and
  // locked against other users of the same lock. Raises EFCreateError with
  // "Cannot create file <fileName>" (the name exactly as passed) when that fails; an
  // existing file held by another user is then left as it was.
  TFileStream(const FileSystem& files, std::string_view fileName, Mode mode = Mode::fmCreate);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  void WriteBuffer(const void* data, std::size_t size) override;
  std::int64_t Size() const;

 private:
  int fd_ = -1;
};

}  // namespace setup
