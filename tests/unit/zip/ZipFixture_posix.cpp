// The fixture on Linux: the install folder lies on drive C: of a private Wine-style prefix.
#include "ZipFixture.h"

#include <cerrno>
#include <cstring>

namespace fs = std::filesystem;

namespace setup::test {

fs::path ZipFixture::PrepareInstallFolder(const fs::path& prefix) {
  MakePrefix(prefix);
  const fs::path install = prefix / "drive_c" / "KORVANEMAIN";
  fs::create_directories(install);
  return install;
}

fs::path ZipFixture::FileSystemRoot(const fs::path& prefix) {
  return prefix;
}

// Once the extraction has ended, the archive's name comes to hold a folder, which a file
// deletion cannot remove: the same for Unzip as an archive another program holds.
void ZipFixture::HoldAgainstDeletion(const fs::path& archive) {
  auto batches = std::make_shared<int>(0);
  zip_.OnTotalProgress = [archive, batches](TZipMaster&, std::int64_t, std::int32_t perCent) {
    if (perCent == 101 && ++*batches == 2) {
      fs::rename(archive, archive.parent_path() / "moved.zip");
      fs::create_directory(archive);
    }
  };
}

// Mapped from the file itself, or from the sealed copy of it that a checked load makes.
bool EngineMapped(const fs::path& module) {
  const std::string maps = ReadFile("/proc/self/maps");
  return maps.find(fs::canonical(module).string()) != std::string::npos ||
         maps.find("/memfd:DelZip179.dll") != std::string::npos;
}

std::vector<std::string> CompressionMethods() {
  return {"deflate", "bzip2"};
}

std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& item : fs::directory_iterator(folder))
    names.insert(item.path().filename().string());
  return names;
}

fs::path LongPath(const fs::path& path) {
  return path;
}

void ZipFixture::StartAfresh() const {
  for (fs::path folder = install_; folder != prefix_.Path().parent_path();
       folder = folder.parent_path()) {
    for (const auto& item : fs::directory_iterator(folder)) {
      const auto kept = item.path().filename();
      if (item.path() != install_ && item.path() != install_.parent_path() &&
          !(folder == install_ && kept == "DelZip179.dll"))
        fs::remove_all(item.path());
    }
  }
}

}  // namespace setup::test
