// A Wine-style prefix for one test, with drives C: and D:.
#pragma once

#include <filesystem>

#include "platform/base/FileSystem.h"
#include "support/TempDir.h"

namespace setup::test {

// Lays the prefix out as Wine does: drive_c, drive_d, and dosdevices entries "c:" and "d:" that
// are relative symlinks to them.
class Prefix {
 public:
  Prefix() {
    for (const char* drive : {"c", "d"}) {
      std::filesystem::create_directories(dir_ / (std::string("drive_") + drive));
      // create_directories succeeds when the directory already exists, so running it again for the
      // second drive is harmless.
      std::filesystem::create_directories(dir_ / "dosdevices");
      std::filesystem::create_directory_symlink(std::string("../drive_") + drive,
                                                dir_ / "dosdevices" / (std::string(drive) + ":"));
    }
  }
  const std::filesystem::path& Root() const { return dir_.Path(); }
  std::filesystem::path C() const { return dir_ / "drive_c"; }
  std::filesystem::path D() const { return dir_ / "drive_d"; }
  // The FileSystem is built on the first call and kept, which is why this accessor is not const.
  const FileSystem& Files() {
    if (!files_) files_.emplace(dir_.Path());
    return *files_;
  }

 private:
  TempDir dir_;
  std::optional<FileSystem> files_;
};

}  // namespace setup::test
