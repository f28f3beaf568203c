// Whole files on Windows: a read-only attribute refuses the write, a symbolic link is
// written through, and the new bytes replace the old file in one step (ReplaceFileW keeps
// its attributes and security), so no crash leaves half a file.
#include <windows.h>

#include <atomic>
#include <string>

#include "platform/base/WholeFile.h"
#include "platform/base/WideText_win.h"

namespace fs = std::filesystem;

namespace setup {
namespace {

std::error_code Error(std::errc code) {
  return std::make_error_code(code);
}

// The generic error for a Windows failure, so callers test one kind of code everywhere.
std::error_code FromWin32(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return Error(std::errc::no_such_file_or_directory);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return Error(std::errc::permission_denied);
    case ERROR_WRITE_PROTECT:
      return Error(std::errc::read_only_file_system);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return Error(std::errc::no_space_on_device);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return Error(std::errc::file_exists);
    case ERROR_FILENAME_EXCED_RANGE:
      return Error(std::errc::filename_too_long);
    default:
      return {static_cast<int>(code), std::system_category()};
  }
}

std::error_code LastError() {
  return FromWin32(GetLastError());
}

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// The final target of a chain of symbolic links, by the system's own resolution; the path
// itself when it is no link. A link whose target does not exist leads to that target.
std::optional<fs::path> FinalTarget(const fs::path& path) {
  fs::path current = path;
  for (int hops = 0; hops < 63; ++hops) {  // the system's own limit
    const DWORD attributes = GetFileAttributesW(ApiPath(current).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
      return current;
    std::error_code error;
    const fs::path target = fs::read_symlink(current, error);
    if (error) return std::nullopt;  // a junction or mount point where a file goes
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return std::nullopt;
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const fs::path& path, std::uintmax_t maxSize) {
  // Only a regular file is opened for its bytes: a device or a pipe under the name would
  // block or never end.
  Handle file(CreateFileW(ApiPath(path).c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid() || GetFileType(file.get()) != FILE_TYPE_DISK) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::nullopt;
  const std::uintmax_t size = (std::uintmax_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  if (size > maxSize) return std::nullopt;
  std::string bytes;
  // Read what arrives, never more than the limit, whatever the size said.
  char buffer[65536];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr)) return std::nullopt;
    if (read == 0) break;
    if (bytes.size() + read > maxSize) return std::nullopt;
    bytes.append(buffer, read);
  }
  return bytes;
}

std::error_code SaveWholeFile(const fs::path& requested, std::string_view bytes) {
  const auto target = FinalTarget(requested);
  if (!target) return Error(std::errc::too_many_symbolic_link_levels);
  const fs::path& path = *target;
  const std::wstring apiPath = ApiPath(path);

  const DWORD attributes = GetFileAttributesW(apiPath.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Error(std::errc::is_a_directory);
    if (attributes & FILE_ATTRIBUTE_READONLY) return Error(std::errc::permission_denied);
    Handle probe(CreateFileW(apiPath.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (probe.valid() && GetFileType(probe.get()) != FILE_TYPE_DISK)
      return Error(std::errc::invalid_argument);
  } else if (const DWORD error = GetLastError();
             error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
    return FromWin32(error);
  }

  static std::atomic<unsigned> counter{0};
  const fs::path folder = path.parent_path();
  std::wstring tempPath;
  HANDLE temp = INVALID_HANDLE_VALUE;
  for (int attempt = 0; temp == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
    const std::wstring name = L"." + path.filename().native() + L"." +
                              std::to_wstring(GetCurrentProcessId()) + L"." +
                              std::to_wstring(counter++) + L".tmp";
    tempPath = ApiPath(folder / name);
    temp = CreateFileW(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (temp == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return LastError();
  }
  if (temp == INVALID_HANDLE_VALUE) return Error(std::errc::file_exists);
  const bool written = WriteAll(temp, bytes) && FlushFileBuffers(temp);
  const std::error_code writeError = written ? std::error_code{} : LastError();
  CloseHandle(temp);
  if (!written) {
    DeleteFileW(tempPath.c_str());
    return writeError;
  }
  const bool replaced =
      exists ? ReplaceFileW(apiPath.c_str(), tempPath.c_str(), nullptr,
                            REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) ||
                   MoveFileExW(tempPath.c_str(), apiPath.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             : MoveFileExW(tempPath.c_str(), apiPath.c_str(), MOVEFILE_WRITE_THROUGH);
  if (!replaced) {
    const std::error_code error = LastError();
    DeleteFileW(tempPath.c_str());
    return error;
  }
  return {};
}

}  // namespace setup
