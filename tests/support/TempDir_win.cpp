// Temporary folders on Windows.
#include <windows.h>

#include <stdexcept>
#include <string>

#include "support/TempDir.h"

namespace setup::test {

TempDir::TempDir() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  // The name joins the process id, the tick count and the attempt number. On a clash the attempt
  // number grows and it tries again; any other failure, or a clash on an attempt past 100, throws.
  for (unsigned attempt = 0;; ++attempt) {
    const auto candidate =
        base / ("setup-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(GetTickCount64()) + "-" + std::to_string(attempt));
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS || attempt > 100)
      throw std::runtime_error("cannot make a temporary folder");
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // Failures are ignored so that the destructor never throws; unlike on Linux, no permissions are
  // restored first.
  std::filesystem::remove_all(path_, ec);
}

}  // namespace setup::test
