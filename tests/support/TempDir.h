// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>

namespace setup::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Whole-file helpers for fixtures and checks.
std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// A prefix as Wine lays it out, with the given drives, each at <prefix>/drive_<letter>.
void MakePrefix(const std::filesystem::path& prefix, std::initializer_list<char> letters = {'c'});

}  // namespace setup::test
