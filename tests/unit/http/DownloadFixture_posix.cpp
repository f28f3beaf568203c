/*
 * Lays out drive C: inside the given prefix for Linux download tests and returns the install
 * folder's native path.
 */
#include "unit/http/DownloadFixture.h"

namespace setup::test {

std::filesystem::path PrepareDownloadDrives(const std::filesystem::path& prefix) {
  MakePrefix(prefix);
  // C:\KORVANEMAIN, as the tests name it, lives under drive_c in the prefix.
  const auto install = prefix / "drive_c" / "KORVANEMAIN";
  std::filesystem::create_directories(install);
  return install;
}

}  // namespace setup::test
