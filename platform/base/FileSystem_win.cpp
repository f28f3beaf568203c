// Drives and paths on Windows: the fixed drives the system reports, and path texts that
// are native paths already (Windows matches names without regard to case itself).
#include <windows.h>

#include <system_error>

#include "platform/base/FileSystem.h"
#include "platform/base/NoCase.h"
#include "platform/base/WideText.h"

namespace fs = std::filesystem;

namespace setup {

// Windows has no prefix: its drives are its own.
fs::path FileSystem::DefaultPrefix() {
  return {};
}

FileSystem::FileSystem(fs::path prefix) : prefix_(std::move(prefix)) {
  Rescan();
}

bool FileSystem::HasPrefix() const {
  return true;
}

void FileSystem::Rescan() {
  drives_.clear();
  const DWORD mask = GetLogicalDrives();
  for (int index = 0; index < 26; ++index) {
    if (!(mask & (DWORD{1} << index))) continue;
    const char letter = static_cast<char>('A' + index);
    const wchar_t root[] = {static_cast<wchar_t>(L'A' + index), L':', L'\\', L'\0'};
    if (GetDriveTypeW(root) != DRIVE_FIXED) continue;
    drives_.push_back({letter, fs::path(root)});
  }
}

std::optional<std::string> FileSystem::ToWindows(const fs::path& nativePath) const {
  std::error_code ec;
  const fs::path path = fs::absolute(nativePath, ec);
  if (ec) return std::nullopt;
  std::wstring text = path.lexically_normal().native();
  if (text.rfind(L"\\\\?\\", 0) == 0) text.erase(0, 4);
  if (text.size() < 2 || text[1] != L':' || !IsAsciiLetter(text[0])) return std::nullopt;
  if (!Find(static_cast<char>(text[0]))) return std::nullopt;
  for (auto& c : text)
    if (c == L'/') c = L'\\';
  std::string windows = WideToUtf8(text);
  windows[0] = AsciiUpper(windows[0]);
  if (windows.size() == 2) windows += '\\';
  return windows;
}

// Only an open that shares nothing meets every other open of the file, a running
// program's image among them; asking for deletion alone reads and changes nothing.
bool FileSystem::InUse(std::string_view windowsPath) const {
  const auto native = ToNative(windowsPath);
  if (!native) return false;
  HANDLE file = CreateFileW(ApiPath(*native).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  const DWORD error = GetLastError();
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

fs::path FileSystem::JoinParts(const fs::path& root, const std::vector<std::string>& parts) {
  std::wstring native = root.native();
  for (const auto& part : parts) {
    if (native.back() != L'\\') native += L'\\';
    native += Utf8ToWide(part);
  }
  return fs::path(native);
}

}  // namespace setup
