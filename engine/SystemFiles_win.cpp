/*
 * Realises the file services on Windows with handles: reads at an explicit offset, identity from
 * the volume serial number and file index, and a reopened handle for the archive library. Windows
 * error codes become C error numbers through ErrorOfWindows, so callers see the same kind of
 * numbers as on POSIX. Paths pass through ApiPathOf before the wide-character calls; names below
 * an open folder go through OpenRelative with WideName.
 */
#include <windows.h>

#include <cerrno>

#include "engine/NativeNames_win.h"
#include "engine/SystemFiles.h"

namespace setup::engine {
namespace {

std::optional<FileIdentity> IdentityOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  // The 64-bit file index is the high word shifted up by 32 bits joined to the low word; with the
  // volume serial number it tells files apart.
  return FileIdentity{info.dwVolumeSerialNumber,
                      static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

}  // namespace

const char kNativeSeparators[] = "\\/";

bool ReadAt(NativeFile file, std::uint64_t offset, void* buffer, std::size_t size, int& error) {
  auto* at = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    // A fresh OVERLAPPED on each pass carries the offset of the bytes still missing, split into
    // two 32-bit halves.
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(offset);
    place.OffsetHigh = static_cast<DWORD>(offset >> 32);
    // At most 0x40000000 bytes per call, since ReadFile takes a 32-bit count; a larger request
    // takes several passes.
    const DWORD asked = static_cast<DWORD>(size < 0x40000000 ? size : 0x40000000);
    DWORD got = 0;
    if (!ReadFile(file, at, asked, &got, &place)) {
      const DWORD code = GetLastError();
      // End of file is reported as error 0, like the zero-byte read below.
      error = code == ERROR_HANDLE_EOF ? 0 : ErrorOfWindows(code);
      return false;
    }
    if (got == 0) {
      error = 0;
      return false;
    }
    at += got;
    offset += got;
    size -= got;
  }
  return true;
}

std::uint64_t SizeOf(NativeFile file) {
  LARGE_INTEGER size;
  // A failed query or a size of zero or less reads as 0.
  return GetFileSizeEx(file, &size) && size.QuadPart > 0 ? static_cast<std::uint64_t>(size.QuadPart)
                                                         : 0;
}

bool IsFolder(const char* path) {
  const DWORD attributes = GetFileAttributesW(ApiPathOf(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Shared with readers only: nobody writes the archive while it is being extracted.
std::unique_ptr<Descriptor> OpenArchiveFile(const char* path, int& error) {
  HANDLE file = CreateFileW(ApiPathOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = ErrorOfWindows(GetLastError());
    return std::make_unique<Descriptor>(INVALID_HANDLE_VALUE);
  }
  auto held = std::make_unique<Descriptor>(file);
  BY_HANDLE_FILE_INFORMATION info;
  // Only an ordinary file on disk is accepted: a pipe, a device or a folder gives EINVAL and an
  // invalid descriptor.
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    error = EINVAL;
    return std::make_unique<Descriptor>(INVALID_HANDLE_VALUE);
  }
  return held;
}

// The library always gets a handle of its own: positioned reads move a handle's file
// pointer on Windows, so it cannot share one with the entries' own reads.
zip_t* OpenArchiveLibrary(NativeFile file, bool, std::unique_ptr<Descriptor>& keeper, int& zipError,
                          int& systemError) {
  // ReOpenFile gives a second handle to the same open file, with a file pointer of its own.
  HANDLE own = ReOpenFile(file, GENERIC_READ, FILE_SHARE_READ, 0);
  if (own == INVALID_HANDLE_VALUE) {
    zipError = ZIP_ER_OPEN;
    systemError = ErrorOfWindows(GetLastError());
    return nullptr;
  }
  // keeper holds own for as long as the archive reads through it; on failure it is reset below.
  keeper = std::make_unique<Descriptor>(own);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_win32handle_create(own, 0, -1, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (!archive) {
    // A source that zip_open_from_source refused is still the caller's to free; systemError is 0
    // since only the library's code is kept.
    if (source) zip_source_free(source);
    zipError = zip_error_code_zip(&error);
    systemError = 0;
    keeper.reset();
  }
  zip_error_fini(&error);
  return archive;
}

std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
  // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened too; attribute access with all sharing
  // stands in no other holder's way.
  const Descriptor file(CreateFileW(ApiPathOf(path.c_str()).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return std::nullopt;
  return IdentityOfHandle(file.get());
}

std::optional<FileIdentity> IdentityBelow(NativeFile folder, const std::string& name) {
  NTSTATUS status = 0;
  const Descriptor file(OpenRelative(folder, WideName(name), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     FILE_OPEN, FILE_OPEN_REPARSE_POINT, status));
  if (!file.valid()) return std::nullopt;
  return IdentityOfHandle(file.get());
}

std::optional<FileIdentity> IdentityOf(NativeFile file) {
  return IdentityOfHandle(file);
}

}  // namespace setup::engine
