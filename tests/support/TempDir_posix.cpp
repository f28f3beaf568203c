// Temporary folders and Wine-style prefixes on Linux.
#include <cstdlib>
#include <stdexcept>

#include "support/TempDir.h"

namespace setup::test {

TempDir::TempDir() {
  // mkdtemp replaces the trailing XXXXXX in place and creates the folder under that unique name,
  // which is why the pattern is a writable string.
  std::string pattern = (std::filesystem::temp_directory_path() / "setup-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Owner permissions are added back first so that remove_all can enter folders a test left
  // closed; errors go to ec, so the destructor never throws.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void MakePrefix(const std::filesystem::path& prefix, std::initializer_list<char> letters) {
  std::filesystem::create_directories(prefix / "dosdevices");
  for (char letter : letters) {
    const std::string drive = std::string("drive_") + letter;
    std::filesystem::create_directories(prefix / drive);
    // Each link is relative, for example dosdevices/c: pointing to ../drive_c, so it keeps working
    // when the prefix is moved.
    std::filesystem::create_directory_symlink(
        "../" + drive, prefix / "dosdevices" / (std::string(1, letter) + ":"));
  }
}

}  // namespace setup::test
