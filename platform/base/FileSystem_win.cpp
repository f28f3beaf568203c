// Drives and paths on Windows: the fixed drives the system reports, and path texts that
// are native paths already (Windows matches names without regard to case itself).
#include <windows.h>
// After windows.h, which it builds on.
#include <restartmanager.h>

#include <system_error>

#include "platform/base/FileSystem.h"
#include "platform/base/NoCase.h"
#include "platform/base/SystemLibrary_win.h"
#include "platform/base/WideText_win.h"

namespace fs = std::filesystem;

namespace setup {
namespace {

// Only an open that shares nothing meets every other open of the file; asking for deletion
// alone reads and changes nothing.
bool HeldOpen(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  const DWORD error = GetLastError();
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// A running program's image, or a library it loaded, is mapped rather than held open once
// the program has started: the Restart Manager knows which programs use a file either way.
bool UsedByAProgram(const std::wstring& path) {
  using Start = DWORD(WINAPI*)(DWORD*, DWORD, WCHAR*);
  using Register = DWORD(WINAPI*)(DWORD, UINT, LPCWSTR*, UINT, RM_UNIQUE_PROCESS*, UINT, LPCWSTR*);
  using List = DWORD(WINAPI*)(DWORD, UINT*, UINT*, RM_PROCESS_INFO*, DWORD*);
  using End = DWORD(WINAPI*)(DWORD);
  static const auto start = SystemFunction<Start>(L"rstrtmgr.dll", "RmStartSession");
  static const auto add = SystemFunction<Register>(L"rstrtmgr.dll", "RmRegisterResources");
  static const auto list = SystemFunction<List>(L"rstrtmgr.dll", "RmGetList");
  static const auto end = SystemFunction<End>(L"rstrtmgr.dll", "RmEndSession");
  if (!start || !add || !list || !end) return false;
  DWORD session = 0;
  WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
  if (start(&session, 0, key) != ERROR_SUCCESS) return false;
  LPCWSTR files[] = {path.c_str()};
  UINT needed = 0;
  UINT count = 0;
  DWORD reasons = 0;
  const bool used = add(session, 1, files, 0, nullptr, 0, nullptr) == ERROR_SUCCESS &&
                    list(session, &needed, &count, nullptr, &reasons) == ERROR_MORE_DATA &&
                    needed > 0;
  end(session);
  return used;
}

}  // namespace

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

bool FileSystem::InUse(std::string_view windowsPath) const {
  const auto native = ToNative(windowsPath);
  if (!native || !FileExists(windowsPath)) return false;
  return HeldOpen(ApiPath(*native)) || UsedByAProgram(native->wstring());
}

fs::path FileSystem::JoinParts(const fs::path& root, const std::vector<std::string>& parts) {
  std::wstring native = root.native();
  for (const auto& part : parts) {
    if (native.back() != L'\\') native += L'\\';
    native += Utf8ToWide(part);
  }
  return fs::path(native);
}

std::optional<FileSystem::FileIdentity> FileSystem::Identity(std::string_view windowsPath) const {
  const auto native = ToNative(windowsPath);
  if (!native) return std::nullopt;
  HANDLE file = CreateFileW(ApiPath(*native).c_str(), 0,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(file, &info) &&
                     !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  CloseHandle(file);
  if (!known) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
                      (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                          info.ftLastWriteTime.dwLowDateTime,
                      0};
}

}  // namespace setup
