// The fixture on Windows: the install folder is the real C:\KORVANEMAIN\ of the test
// prefix (the tests that use it hold a lock on it), the drives are Windows' own.

#include <windows.h>
// The file system component has a DeleteFile of its own.
#undef DeleteFile

#include <stdexcept>

#include "EngineDigest.h"
#include "ZipFixture.h"
#include "platform/digest/Sha256.h"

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

ZipFixture::ZipFixture() : install_(L"C:\\KORVANEMAIN"), files_(fs::path()), zip_(files_) {
  // In its long form, so that what a test left past MAX_PATH goes too.
  RemoveTree(L"\\\\?\\C:\\KORVANEMAIN");
  fs::create_directories(install_);
  InstallEngine(SETUP_ENGINE_FILE);
  zip_.SetDLLDirectory("C:\\KORVANEMAIN\\");
  zip_.SetEngineDigest(build::kEngineDigest);
  zip_.SetExtrOptions({TZipMaster::ExtrOpt::ExtrDirNames, TZipMaster::ExtrOpt::ExtrOverWrite});
  zip_.SetUnattended(true);
  zip_.SetPassword(kPassword);
  zip_.SetPasswordReqCount(1);
  zip_.SetLanguage("NL");
  zip_.OnTotalProgress = [this](TZipMaster&, std::int64_t total, std::int32_t perCent) {
    progress_.push_back({total, perCent});
  };
  zip_.OnProcessMessages = [this] { ++pumped_; };
}

void ZipFixture::InstallEngine(const fs::path& module) const {
  fs::copy_file(module, install_ / "DelZip179.dll", fs::copy_options::overwrite_existing);
}

void ZipFixture::TrustEngine(const fs::path& module) {
  InstallEngine(module);
  zip_.SetEngineDigest(FileSha256Hex(module, module.string()));
}

void ZipFixture::StartAfresh() const {
  for (const auto& item : fs::directory_iterator(install_))
    if (item.path().filename() != "DelZip179.dll") fs::remove_all(item.path());
}

// Info-ZIP zip is a Linux program; archives of the Windows tests are made with libzip.
fs::path ZipFixture::MakeZip(const std::string&,
                             const std::vector<std::pair<std::string, std::string>>&,
                             const std::vector<std::string>&) {
  throw std::runtime_error("Info-ZIP zip does not run under Wine");
}

void ZipFixture::AddToZip(const fs::path&, const std::string&, const std::string&) {
  throw std::runtime_error("Info-ZIP zip does not run under Wine");
}

}  // namespace setup::test
