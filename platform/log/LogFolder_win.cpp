// Where the setup log goes on Windows: the user's temporary folder, as the system names it.
#include <windows.h>

#include "platform/base/WideText_win.h"
#include "platform/log/LogFolder.h"

namespace setup {

std::string WineUserName() {
  wchar_t name[256 + 1];
  DWORD size = static_cast<DWORD>(std::size(name));
  if (!GetUserNameW(name, &size) || size == 0) return {};
  return WideToUtf8(std::wstring_view(name, size - 1));
}

std::optional<std::filesystem::path> SetupLogFolder(const FileSystem&) {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(static_cast<DWORD>(std::size(folder)), folder);
  if (length == 0 || length > MAX_PATH) return std::nullopt;
  const std::filesystem::path path(std::wstring_view(folder, length));
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::nullopt;
  return path;
}

}  // namespace setup
