// The test support's folder and whole-file helpers on Windows.
#include <windows.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "support/TempDir.h"

namespace setup::test {

// Names the folder from the process id, the tick count and an attempt number, and retries only
// while that name is taken. Once attempts 0 to 101 have all failed (102 tries), or on any other
// error, it throws.
TempDir::TempDir() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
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

// The error_code overload keeps a folder that cannot be removed from throwing out of the
// destructor.
TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string ReadFile(const std::filesystem::path& path) {
  // Binary mode keeps the bytes exactly as stored, with no line-end translation, both here and in
  // WriteFile.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  out << bytes;
}

}  // namespace setup::test
