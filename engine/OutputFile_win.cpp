#include <windows.h>
#include <winternl.h>

#include <atomic>
#include <cerrno>
#include <memory>

#include "engine/FolderAccess.h"
#include "engine/FolderTree.h"
#include "engine/NativeNames_win.h"
#include "engine/OutputFile.h"

namespace setup::engine {
namespace {

std::atomic<unsigned> counter{0};
constexpr NTSTATUS kNameCollision = static_cast<NTSTATUS>(0xC0000035L);
constexpr NTSTATUS kAccessDenied = static_cast<NTSTATUS>(0xC0000022L);
constexpr NTSTATUS kSharingViolation = static_cast<NTSTATUS>(0xC0000043L);

// Seconds since 1970 as Windows' file time (100 ns since 1601).
FILETIME FileTimeOf(std::time_t seconds) {
  const auto ticks = static_cast<std::uint64_t>(static_cast<std::int64_t>(seconds) * 10000000LL +
                                                116444736000000000LL);
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// Windows refuses to replace a file that another program holds open (a running program,
// a loaded library) as it refuses a file it may not touch; only an open that shares
// nothing tells the two apart.
bool InUse(HANDLE folder, const std::string& name) {
  NTSTATUS status = 0;
  HANDLE probe =
      OpenRelative(folder, WideName(name), DELETE, 0, FILE_OPEN, FILE_OPEN_REPARSE_POINT, status);
  if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
  return status == kSharingViolation;
}

}  // namespace

// The read-only attribute is Windows' own mark of a file not to be replaced.
int OutputFile::Create(NativeFile folder, const std::string& name, bool replaces, bool& readOnly) {
  folder_ = folder;
  destination_ = name;
  readOnly = false;
  NTSTATUS status = 0;
  HANDLE old = replaces ? OpenRelative(folder, WideName(name), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       FILE_OPEN, FILE_OPEN_REPARSE_POINT, status)
                        : INVALID_HANDLE_VALUE;
  DWORD attributes = 0;
  if (old != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(old, &info)) attributes = info.dwFileAttributes;
    CloseHandle(old);
  }
  if ((attributes & FILE_ATTRIBUTE_READONLY) && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    readOnly = true;
    return EACCES;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_ = TemporaryName(CurrentProcessId(), counter++);
    // Shared with nobody until it is complete and in place.
    fd_ = OpenRelative(folder, WideName(temporary_), GENERIC_WRITE | DELETE, 0, FILE_CREATE,
                       FILE_NON_DIRECTORY_FILE, status, FILE_ATTRIBUTE_NORMAL);
    if (fd_ != INVALID_HANDLE_VALUE) return 0;
    if (status != kNameCollision) break;
  }
  temporary_.clear();
  return ErrorOfStatus(status);
}

int OutputFile::Write(const char* data, std::size_t size) {
  while (size > 0) {
    const DWORD part = static_cast<DWORD>(size < 0x40000000 ? size : 0x40000000);
    DWORD written = 0;
    if (!WriteFile(fd_, data, part, &written, nullptr)) return ErrorOfWindows(GetLastError());
    data += written;
    size -= written;
  }
  return 0;
}

// Renamed through its own handle over the destination in the same held folder: the
// replacement is one step, and a link at the destination is replaced, not followed.
int OutputFile::Commit(std::time_t modified) {
  const FILETIME time = FileTimeOf(modified);
  SetFileTime(fd_, nullptr, nullptr, &time);  // a file without its stored time is still right
  const std::wstring target = WideName(destination_);
  // No name in a folder is longer than Windows' longest path.
  struct Rename {
    FILE_RENAME_INFORMATION info;
    wchar_t more[32768];
  };
  if (target.size() >= 32768) return ENAMETOOLONG;
  const auto rename = std::make_unique<Rename>();
  rename->info.ReplaceIfExists = TRUE;
  rename->info.RootDirectory = folder_;
  rename->info.FileNameLength = static_cast<ULONG>(target.size() * sizeof(wchar_t));
  std::copy(target.begin(), target.end(), rename->info.FileName);
  IO_STATUS_BLOCK io;
  const NTSTATUS status =
      NtSetInformationFile(fd_, &io, &rename->info, sizeof(Rename), FileRenameInformation);
  if (status < 0)
    return status == kAccessDenied && InUse(folder_, destination_) ? EBUSY : ErrorOfStatus(status);
  temporary_.clear();
  CloseHandle(fd_);
  fd_ = INVALID_HANDLE_VALUE;
  return 0;
}

OutputFile::~OutputFile() {
  if (fd_ == INVALID_HANDLE_VALUE) return;
  if (!temporary_.empty()) {
    FILE_DISPOSITION_INFO gone{TRUE};
    SetFileInformationByHandle(fd_, FileDispositionInfo, &gone, sizeof gone);
  }
  CloseHandle(fd_);
}

}  // namespace setup::engine
