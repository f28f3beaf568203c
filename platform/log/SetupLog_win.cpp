#include <windows.h>

#include "platform/base/WideText_win.h"
#include "platform/log/LogFile.h"

namespace setup::log_file {

std::tm LocalTime(std::time_t seconds) {
  std::tm local{};
  localtime_s(&local, &seconds);
  return local;
}

bool IsOwnRegularFile(const std::filesystem::path& path) {
  // The user's own temporary folder holds only what its user made; a link or a folder
  // under our name is still not ours to remove.
  const DWORD attributes = GetFileAttributesW(ApiPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes &
           (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE));
}

Handle CreateNew(const std::filesystem::path& path, bool& exists) {
  // CREATE_NEW fails on any existing entry, a link included, so nothing is written
  // through one.
  HANDLE file = CreateFileW(ApiPath(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  exists = file == INVALID_HANDLE_VALUE &&
           (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS);
  return file == INVALID_HANDLE_VALUE ? kClosed : reinterpret_cast<Handle>(file);
}

std::int64_t Append(Handle file, std::string_view bytes) {
  DWORD written = 0;
  const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
  if (!WriteFile(reinterpret_cast<HANDLE>(file), bytes.data(), size, &written, nullptr)) return -1;
  return written;
}

void Close(Handle file) {
  CloseHandle(reinterpret_cast<HANDLE>(file));
}

}  // namespace setup::log_file
