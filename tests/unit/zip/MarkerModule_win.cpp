// The marker module under Wine: built with the tests (MarkerDll_win.cpp), it marks the file
// that SETUP_TEST_MARKER names in this process's environment.
#include <windows.h>

#include "MarkerModule.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace setup::test {

void BuildMarkerModule(const fs::path& output, const fs::path& marker) {
  fs::create_directories(output.parent_path());
  WriteFile(output, ReadFile(SETUP_MARKER_MODULE_FILE));
  SetEnvironmentVariableW(L"SETUP_TEST_MARKER", marker.c_str());
}

}  // namespace setup::test
