/*
 * Sets up each test's install folder, file system component and zip component, and makes archives
 * with Info-ZIP zip through the archive tool. The members are built in their declared order, so
 * prefix_ exists before the install folder and file system root are taken from it, and zip_ is
 * made on files_. The constructor then copies the built engine into the install folder and
 * configures zip_ as the wizard does. It records every progress event in progress_ and counts
 * message pumps in pumped_.
 */
#include "ZipFixture.h"

#include <stdexcept>

#include "ArchiveTool.h"
#include "EngineDigest.h"
#include "platform/digest/Sha256.h"

namespace fs = std::filesystem;

namespace setup::test {

ZipFixture::ZipFixture()
    : install_(PrepareInstallFolder(prefix_.Path())),
      files_(FileSystemRoot(prefix_.Path())),
      zip_(files_) {
  InstallEngine(SETUP_ENGINE_FILE);
  // The settings the wizard window gives its zip component.
  zip_.SetDLLDirectory("C:\\KORVANEMAIN\\");
  // The digest built in with the tests; TrustEngine swaps it for a module's own SHA-256 so that
  // another module passes the check.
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

// Copied by reading and writing: MinGW's copy_file takes any two files of one drive for the
// same file, having no inode numbers to tell them apart.
void ZipFixture::InstallEngine(const fs::path& module) const {
  WriteFile(install_ / "DelZip179.dll", ReadFile(module));
}

void ZipFixture::TrustEngine(const fs::path& module) {
  InstallEngine(module);
  zip_.SetEngineDigest(FileSha256Hex(module, module.string()));
}

fs::path ZipFixture::MakeZip(const std::string& archiveName,
                             const std::vector<std::pair<std::string, std::string>>& entries,
                             const std::vector<std::string>& extra) {
  ToolRun run{{"zip", "-q", "-r"}, entries, std::nullopt};
  // Extra arguments go before the archive and ".", where zip reads them as options.
  run.argv.insert(run.argv.end(), extra.begin(), extra.end());
  run.argv.insert(run.argv.end(), {"{archive}", "."});
  const ToolResult made = RunArchiveTool(run);
  if (made.status != 0 || !made.archive) throw std::runtime_error("zip failed");
  const fs::path archive = install_ / archiveName;
  WriteFile(archive, *made.archive);
  return archive;
}

void ZipFixture::AddToZip(const fs::path& archive, const std::string& name,
                          const std::string& data) {
  const ToolResult made =
      RunArchiveTool({{"zip", "-q", "{archive}", name}, {{name, data}}, ReadFile(archive)});
  if (made.status != 0 || !made.archive) throw std::runtime_error("zip failed");
  WriteFile(archive, *made.archive);
}

}  // namespace setup::test
