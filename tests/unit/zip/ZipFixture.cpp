#include "ZipFixture.h"

#include <zip.h>

#include <stdexcept>

#include "EngineDigest.h"
#include "platform/base/Exception.h"
#include "platform/digest/Sha256.h"
#include "support/ChildProcess.h"
#include "transfer/Unzip.h"

namespace fs = std::filesystem;

namespace setup::test {

ZipFixture::ZipFixture()
    : install_(prefix_.Path() / "drive_c" / "KORVANEMAIN"),
      files_((MakePrefix(prefix_.Path()), prefix_.Path())),
      zip_(files_) {
  fs::create_directories(install_);
  InstallEngine(SETUP_ENGINE_FILE);
  // The settings the wizard window gives its zip component.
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

void ZipFixture::TrustEngine(const fs::path& module) {
  InstallEngine(module);
  zip_.SetEngineDigest(FileSha256Hex(module, module.string()));
}

fs::path ZipFixture::MakeZip(const std::string& archiveName,
                             const std::vector<std::pair<std::string, std::string>>& entries,
                             const std::vector<std::string>& extra) {
  const fs::path source = prefix_.Path() / ("source-" + archiveName);
  fs::remove_all(source);
  fs::create_directories(source);
  for (const auto& [name, data] : entries) {
    fs::create_directories((source / name).parent_path());
    WriteFile(source / name, data);
  }
  const fs::path archive = install_ / archiveName;
  std::vector<std::string> argv{"zip", "-q", "-r"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.push_back(archive.string());
  argv.push_back(".");
  if (RunCommand(argv, source.string()) != 0) throw std::runtime_error("zip failed");
  return archive;
}

void ZipFixture::AddToZip(const fs::path& archive, const std::string& name,
                          const std::string& data) {
  const fs::path source = prefix_.Path() / "source-added";
  fs::remove_all(source);
  fs::create_directories((source / name).parent_path());
  WriteFile(source / name, data);
  if (RunCommand({"zip", "-q", archive.string(), name}, source.string()) != 0)
    throw std::runtime_error("zip failed");
}

}  // namespace setup::test
