// The download's file on Windows: a handle shared with no writer, the drive's space from
// GetDiskFreeSpaceExW (what this user may take, quotas included).
#include <windows.h>

#include <algorithm>

#include "platform/base/Translate.h"
#include "platform/base/WideText_win.h"
#include "platform/files/FileStream.h"

namespace setup {

namespace {

HANDLE Handle(std::intptr_t file) {
  return reinterpret_cast<HANDLE>(file);
}

}  // namespace

TFileStream::TFileStream(const FileSystem& files, std::string_view fileName, Mode) {
  const auto native = files.ToNative(fileName);
  if (!native) RaiseCreateError(fileName);
  // Opened without truncating and shared with readers only, so that a file another
  // program holds open for writing keeps its bytes; it is emptied once it is ours.
  const HANDLE handle =
      CreateFileW(ApiPath(*native).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) RaiseCreateError(fileName);
  if (!SetEndOfFile(handle)) {
    CloseHandle(handle);
    RaiseCreateError(fileName);
  }
  file_ = reinterpret_cast<std::intptr_t>(handle);
  fileName_ = std::string(fileName);
  native_ = *native;
}

TFileStream::~TFileStream() {
  if (file_ != -1) CloseHandle(Handle(file_));
}

bool TFileStream::DriveSpace(std::int64_t& total, std::int64_t& available) const {
  ULARGE_INTEGER free{};
  ULARGE_INTEGER size{};
  const std::wstring folder = ApiPath(native_.parent_path());
  if (!GetDiskFreeSpaceExW(folder.c_str(), &free, &size, nullptr)) return false;
  total = static_cast<std::int64_t>(size.QuadPart);
  available = static_cast<std::int64_t>(free.QuadPart);
  return true;
}

void TFileStream::WriteAll(const char* bytes, std::size_t size) {
  while (size > 0) {
    const DWORD part = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(Handle(file_), bytes, part, &written, nullptr) || written == 0) {
      throw EWriteError(_(N_("Stream write error")));
    }
    bytes += written;
    size -= written;
  }
}

void TFileStream::Discard() {
  if (file_ == -1) return;
  CloseHandle(Handle(file_));
  file_ = -1;
  DeleteFileW(ApiPath(native_).c_str());
}

std::int64_t TFileStream::Size() const {
  LARGE_INTEGER size{};
  return GetFileSizeEx(Handle(file_), &size) ? static_cast<std::int64_t>(size.QuadPart) : 0;
}

}  // namespace setup
