// The whole-file helpers, the same on both platforms.
#include "support/TempDir.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace setup::test {

// Reads the whole file in binary mode, so bytes come back unchanged; throws when the file cannot
// be opened.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Creates any missing parent folders first, then replaces the whole content of the file; throws
// when it cannot be opened for writing.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  out << bytes;
}

}  // namespace setup::test
