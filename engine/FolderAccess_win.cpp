#include <windows.h>
#include <winternl.h>

#include <cerrno>
#include <vector>

#include "engine/FolderAccess.h"
#include "engine/NativeNames_win.h"

extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE, HANDLE, PVOID, PVOID, PIO_STATUS_BLOCK,
                                               PVOID, ULONG, FILE_INFORMATION_CLASS, BOOLEAN,
                                               PUNICODE_STRING, BOOLEAN);

namespace setup::engine {
namespace {

constexpr NTSTATUS kNameCollision = static_cast<NTSTATUS>(0xC0000035L);
constexpr NTSTATUS kNoMoreFiles = static_cast<NTSTATUS>(0x80000006L);

// What a held folder may do: list its names and reach below it. Without FILE_SHARE_DELETE
// nobody can rename, remove or replace it by a junction while it is held.
constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
constexpr ULONG kFolderShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

DWORD AttributesOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileInformationByHandle(handle, &info) ? info.dwFileAttributes
                                                   : INVALID_FILE_ATTRIBUTES;
}

}  // namespace

bool IsReparsePoint(std::uint32_t attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

NativeFile OpenFolderPath(const std::string& path, int& error) {
  HANDLE folder = CreateFileW(ApiPathOf(path.c_str()).c_str(), kFolderAccess, kFolderShare, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) {
    error = ErrorOfWindows(GetLastError());
    return kNoFile;
  }
  if (!(AttributesOf(folder) & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(folder);
    error = ENOTDIR;
    return kNoFile;
  }
  return folder;
}

// The reparse point itself is opened, never what it leads to, and then refused: the walk
// decides on the attributes Windows reports of the very object it holds.
NativeFile OpenFolderBelow(NativeFile parent, const std::string& name, int& error) {
  const std::wstring wide = WideName(name);
  NTSTATUS status = 0;
  HANDLE folder = OpenRelative(parent, wide, kFolderAccess, kFolderShare, FILE_OPEN,
                               FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, status);
  if (folder == INVALID_HANDLE_VALUE) {
    error = ErrorOfStatus(status);
    // A link to a file is no folder either; it is refused as a link.
    NTSTATUS ignored = 0;
    HANDLE other = OpenRelative(parent, wide, FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                                FILE_OPEN_REPARSE_POINT, ignored);
    if (other != INVALID_HANDLE_VALUE) {
      if (IsReparsePoint(AttributesOf(other))) error = ELOOP;
      CloseHandle(other);
    }
    return kNoFile;
  }
  if (IsReparsePoint(AttributesOf(folder))) {
    CloseHandle(folder);
    error = ELOOP;
    return kNoFile;
  }
  return folder;
}

int MakeFolderBelow(NativeFile parent, const std::string& name) {
  NTSTATUS status = 0;
  HANDLE folder = OpenRelative(parent, WideName(name), FILE_LIST_DIRECTORY, kFolderShare,
                               FILE_CREATE, FILE_DIRECTORY_FILE, status);
  if (folder == INVALID_HANDLE_VALUE)
    return status == kNameCollision ? EEXIST : ErrorOfStatus(status);
  CloseHandle(folder);
  return 0;
}

bool HasExactName(NativeFile, const std::string&) {
  return false;  // Windows' file systems do not tell spellings apart
}

void ListNames(NativeFile folder, const std::function<void(const std::string&)>& each) {
  std::vector<unsigned char> buffer(64 * 1024);
  for (BOOLEAN restart = TRUE;; restart = FALSE) {
    IO_STATUS_BLOCK io;
    const NTSTATUS status = NtQueryDirectoryFile(folder, nullptr, nullptr, nullptr, &io,
                                                 buffer.data(), static_cast<ULONG>(buffer.size()),
                                                 FileDirectoryInformation, FALSE, nullptr, restart);
    if (status == kNoMoreFiles || status < 0) return;
    for (std::size_t at = 0;;) {
      const auto* item = reinterpret_cast<const FILE_DIRECTORY_INFORMATION*>(buffer.data() + at);
      const std::string name = Utf8Name(item->FileName, item->FileNameLength / sizeof(wchar_t));
      if (name != "." && name != "..") each(name);
      if (item->NextEntryOffset == 0) break;
      at += item->NextEntryOffset;
    }
  }
}

bool RemoveFileBelow(NativeFile folder, const std::string& name) {
  NTSTATUS status = 0;
  HANDLE file = OpenRelative(
      folder, WideName(name), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      FILE_OPEN, FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_DELETE_ON_CLOSE, status);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

long CurrentProcessId() {
  return static_cast<long>(GetCurrentProcessId());
}

bool ProcessHasEnded(long id) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
  if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
  CloseHandle(process);
  return ended;
}

}  // namespace setup::engine
