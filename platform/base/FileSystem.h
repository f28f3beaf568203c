// Windows drives and paths on this machine, by Wine's prefix convention: each
// dosdevices/<letter>: entry that leads to a folder is a fixed drive; without a
// dosdevices folder there is no prefix yet, and no drive at all. The logic speaks
// Windows path texts; this class turns them into native paths and back.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

struct FixedDrive {
  char letter;                 // upper case
  std::filesystem::path root;  // native folder the drive leads to
};

class FileSystem {
 public:
  // The prefix named by $WINEPREFIX, else ~/.wine.
  static std::filesystem::path DefaultPrefix();

  explicit FileSystem(std::filesystem::path prefix);

  const std::filesystem::path& Prefix() const { return prefix_; }

  // Whether Wine has made the prefix: it has its dosdevices folder.
  bool HasPrefix() const;
  // Fixed drives in letter order, as found when the object was made or last rescanned.
  const std::vector<FixedDrive>& FixedDrives() const { return drives_; }
  // Reads the drives again, once Wine has made the prefix.
  void Rescan();

  // The drive that holds the current folder, else C.
  char CurrentDrive() const;

  // The native path of a Windows path text: "X:\..." on drive X, "\..." on the current
  // drive, anything else relative to the current folder, or to the root of C: when the
  // current folder lies on no drive. No native name ever holds a backslash. Each part is matched
  // without regard to case against what exists, as Windows does; ".." never climbs above the
  // drive's root. No value for an unknown drive or a network path.
  std::optional<std::filesystem::path> ToNative(std::string_view windowsPath) const;

  // The Windows path text of a native path on one of the drives (the drive with the
  // deepest root that holds it); no value when no drive holds it.
  std::optional<std::string> ToWindows(const std::filesystem::path& nativePath) const;

  bool DirectoryExists(std::string_view windowsPath) const;
  bool FileExists(std::string_view windowsPath) const;
  // Creates the folder and all missing parents; false when that fails. Raises only for
  // an empty path.
  bool ForceDirectories(std::string_view windowsPath) const;
  // Deletes a file (not a folder); false when nothing was deleted.
  bool DeleteFile(std::string_view windowsPath) const;
  // Whether another program holds the file open (a running program, a library it loaded),
  // so that replacing the file now would fail; the file itself is left as it is. On
  // Linux a running program does not keep its files from being replaced: never.
  bool InUse(std::string_view windowsPath) const;

  // What tells one state of a regular file from another: a file replaced is a new entry
  // (device and file number; on Windows the volume and file index), one rewritten in
  // place has a new change time (on Windows its last write). None for a missing file, a
  // folder, or a path on no drive.
  using FileIdentity = std::array<std::uint64_t, 4>;
  std::optional<FileIdentity> Identity(std::string_view windowsPath) const;

 private:
  const FixedDrive* Find(char letter) const;
  // The native path of the resolved parts below a drive's root folder.
  static std::filesystem::path JoinParts(const std::filesystem::path& root,
                                         const std::vector<std::string>& parts);

  std::filesystem::path prefix_;
  std::vector<FixedDrive> drives_;
};

}  // namespace setup
