#include "unit/http/DownloadFixture.h"

namespace setup::test {

// The system's C: is shared by every test program: those that use C:\KORVANEMAIN hold
// CTest's lock "korvanemain", one at a time.
std::filesystem::path PrepareDownloadDrives(const std::filesystem::path&) {
  const std::filesystem::path install = L"C:\\KORVANEMAIN";
  std::filesystem::remove_all(install);
  std::filesystem::create_directories(install);
  return install;
}

}  // namespace setup::test
