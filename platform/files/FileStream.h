// A file opened by its Windows path text for writing a download straight to disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/base/FileSystem.h"
#include "platform/files/Stream.h"

namespace setup {

// Writing would leave its drive with less than the space kept free.
class EDiskFull : public EWriteError {
  using EWriteError::EWriteError;
};

// A download never takes a drive's last space: this much stays free, 5% of the drive
// but no more than 256 MiB.
std::int64_t SpaceKeptFree(std::int64_t driveBytes);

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

  // Both raise EDiskFull, before anything is written, when the bytes would eat into the
  // space kept free on the file's drive.
  void WriteBuffer(const void* data, std::size_t size) override;
  void Expect(std::int64_t size) override;
  std::int64_t Size() const;
  // Closes the file and deletes it: what is left of a download that cannot be whole.
  void Discard();

 private:
  // The bytes the file may still grow by; raises when fewer than wanted.
  std::int64_t Room(std::int64_t wanted, bool announced) const;
  // The size of the file's drive and the bytes on it this user may still take; false
  // when the drive cannot tell.
  bool DriveSpace(std::int64_t& total, std::int64_t& available) const;
  // Writes all bytes or raises EWriteError.
  void WriteAll(const char* bytes, std::size_t size);
  [[noreturn]] static void RaiseCreateError(std::string_view fileName);

  // The open file: a descriptor, or on Windows a handle; -1 when closed.
  std::intptr_t file_ = -1;
  std::string fileName_;
  std::filesystem::path native_;
  std::int64_t written_ = 0;
  // The drive is asked again once this many bytes have been written since it was last
  // asked: often enough to stop in time, rarely enough to cost nothing.
  std::int64_t unchecked_ = 0;
};

}  // namespace setup
