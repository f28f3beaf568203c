// An install folder C:\KORVANEMAIN\ with the extraction engine in it, a zip component set
// up as the wizard window sets it up, and ways to make archives. On Linux the folder lies
// on a private Wine-style prefix; under Wine it is the real one of the build's prefix
// (ZipFixture_posix.cpp, ZipFixture_win.cpp).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/base/FileSystem.h"
#include "platform/zip/ZipMaster.h"
#include "support/TempDir.h"

namespace setup::test {

inline constexpr char kPassword[] = "korvane ";

// One OnTotalProgress event.
struct Progress {
  std::int64_t totalSize;
  std::int32_t perCent;
  bool operator==(const Progress&) const = default;
};

class ZipFixture : public ::testing::Test {
 protected:
  ZipFixture();

  // Native path of a file below the install folder C:\KORVANEMAIN\.
  std::filesystem::path Native(const std::string& relative) const { return install_ / relative; }
  // Puts an engine module into the install folder as DelZip179.dll.
  void InstallEngine(const std::filesystem::path& module) const;
  // The same, and makes its digest the one the component expects.
  void TrustEngine(const std::filesystem::path& module);
  // Empties the whole prefix but for the engine in the install folder, so that a case of
  // a table starts as the first did and a file one case leaves is blamed on it alone.
  void StartAfresh() const;
  // Writes the files (relative name, contents) below a fresh source folder and runs
  // Info-ZIP zip there over all of them; extra arguments such as -P go first. The archive
  // lands in the install folder.
  std::filesystem::path MakeZip(const std::string& archiveName,
                                const std::vector<std::pair<std::string, std::string>>& files,
                                const std::vector<std::string>& extra = {});
  // Adds one file to an existing archive with Info-ZIP zip, without its other arguments.
  void AddToZip(const std::filesystem::path& archive, const std::string& name,
                const std::string& data);

  // Keeps archive from being deleted by the next extraction, as when another program
  // holds it; each platform's own.
  void HoldAgainstDeletion(const std::filesystem::path& archive);

  // Each platform's own: makes the install folder, empty, and returns its native path;
  // the root the file system component maps drives from.
  static std::filesystem::path PrepareInstallFolder(const std::filesystem::path& prefix);
  static std::filesystem::path FileSystemRoot(const std::filesystem::path& prefix);

  TempDir prefix_;
  std::filesystem::path install_;
  FileSystem files_;
  TZipMaster zip_;
  std::vector<Progress> progress_;
  int pumped_ = 0;              // calls of OnProcessMessages
  std::shared_ptr<void> held_;  // what HoldAgainstDeletion holds
};

// Whether the engine module is loaded in this process, from module or from a checked copy
// of it.
bool EngineMapped(const std::filesystem::path& module);

// The compression methods besides storing that this platform's engine reads, as Python's
// zipfile names them: the Windows engine's archive library is built without bzip2.
std::vector<std::string> CompressionMethods();

// The path in the form that reaches past MAX_PATH on Windows; the same path elsewhere.
std::filesystem::path LongPath(const std::filesystem::path& path);

// The message Unzip raises, or "" when it returns normally.
std::string UnzipMessage(TZipMaster& zip, const FileSystem& files, const std::string& path);

// Entries made with libzip, for names and attributes Info-ZIP will not write.
struct RawEntry {
  std::string name;
  std::string data;
  std::uint16_t encryption = 0;  // ZIP_EM_*; 0 for none
  std::uint32_t unixMode = 0;    // stored as Unix attributes when not 0
};
void MakeRawZip(const std::filesystem::path& archive, const std::vector<RawEntry>& entries);

// The names in folder, as the file system spells them (on Windows a name in another case
// "exists" too), however long its path.
std::set<std::string> NamesIn(const std::filesystem::path& folder);

// "<code>: Cannot open archive <shown>: <reason>", as the engine says why the archive
// library cannot open an archive. Versions of the library differ here: newer ones tell an
// archive cut short from one that is none.
std::string OpenFailure(const std::filesystem::path& archive, const std::string& shown);

// Bytes that do not compress, so that sizes on disk stay what the test says.
std::string NoiseBytes(std::size_t size, unsigned seed);

}  // namespace setup::test
