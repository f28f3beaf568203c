// Finds the existing file or folder an entry name means without regard to case, as
// Windows does, so that an archive replaces "Lib\A.dll" when it holds "LIB/a.dll"
// instead of putting a second file beside it.
#pragma once

#include <string>
#include <unordered_map>

namespace setup::engine {

class FolderIndex {
 public:
  // The name under which part exists in folder, or part itself when nothing matches.
  std::string Resolve(const std::string& folder, const std::string& part);
  // Records a name just created in folder.
  void Add(const std::string& folder, const std::string& part);

 private:
  using Names = std::unordered_map<std::string, std::string>;  // upper case -> as on disk
  Names& Listing(const std::string& folder);

  std::unordered_map<std::string, Names> folders_;
};

}  // namespace setup::engine
