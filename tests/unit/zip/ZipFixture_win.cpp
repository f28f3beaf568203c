// The fixture on Windows: the install folder is the real C:\KORVANEMAIN\ of the test
// prefix (the tests that use it hold a lock on it), the drives are Windows' own.

#include <windows.h>
// The file system component has a DeleteFile of its own.
#undef DeleteFile

#include <stdexcept>

#include "ZipFixture.h"
#include "platform/base/WideText_win.h"

namespace fs = std::filesystem;

namespace setup::test {
namespace {

// Removes folder and everything below it, paths past MAX_PATH and read-only files too,
// never through a reparse point.
void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW item;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &item);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = item.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if ((item.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
          !(item.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        RemoveTree(path);
      else if (!DeleteFileW(path.c_str()))
        RemoveDirectoryW(path.c_str());
    } while (FindNextFileW(search, &item));
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}

}  // namespace

fs::path ZipFixture::PrepareInstallFolder(const fs::path&) {
  // In its long form, so that what a test left past MAX_PATH goes too.
  RemoveTree(L"\\\\?\\C:\\KORVANEMAIN");
  const fs::path install = L"C:\\KORVANEMAIN";
  fs::create_directories(install);
  return install;
}

// The drives are the system's own.
fs::path ZipFixture::FileSystemRoot(const fs::path&) {
  return {};
}

// The module is loaded from the checked file itself, under the engine's name.
bool EngineMapped(const fs::path&) {
  return GetModuleHandleW(L"DelZip179.dll") != nullptr;
}

// Held open for reading by the test, which lets others read it but not delete it.
void ZipFixture::HoldAgainstDeletion(const fs::path& archive) {
  HANDLE file = CreateFileW(archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot hold the archive");
  held_ = std::shared_ptr<void>(file, CloseHandle);
}

std::vector<std::string> CompressionMethods() {
  return {"deflate"};
}

fs::path LongPath(const fs::path& path) {
  const std::wstring prefix = L"\\\\?\\";
  if (path.wstring().compare(0, prefix.size(), prefix) == 0) return path;
  std::wstring full = prefix;
  full += fs::absolute(path).make_preferred().wstring();
  return full;
}

// The C++ library's directory walk stops at MAX_PATH, even in the long form.
std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  WIN32_FIND_DATAW item;
  HANDLE search = FindFirstFileW((LongPath(folder).wstring() + L"\\*").c_str(), &item);
  if (search == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot list " + folder.string());
  do {
    const std::wstring name = item.cFileName;
    if (name != L"." && name != L"..") names.insert(fs::path(name).string());
  } while (FindNextFileW(search, &item));
  FindClose(search);
  return names;
}

void ZipFixture::StartAfresh() const {
  for (const auto& item : fs::directory_iterator(install_))
    if (item.path().filename() != "DelZip179.dll") fs::remove_all(item.path());
}

}  // namespace setup::test
