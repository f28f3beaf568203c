// The folders below the extraction folder that entries lead through, each known once
// without regard to case, as Windows names them, so that an archive replaces "Lib\A.dll"
// when it holds "LIB/a.dll" instead of putting a second file beside it. Each folder keeps
// only its own name: memory and work stay in proportion to the entry names, however deep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace setup::engine {

class FolderTree {
 public:
  using Folder = std::uint32_t;
  static constexpr Folder kBase = 0;

  explicit FolderTree(std::string base);

  // Finds or makes the sub-folder part of folder and moves folder on to it; 0 or the
  // system's error number.
  int Enter(Folder& folder, const std::string& part);
  // Whether part of folder has been entered before.
  bool Knows(Folder folder, const std::string& part) const;
  // The native path of a folder.
  std::string Path(Folder folder) const;
  // The name under which part exists in folder, or part itself when nothing matches.
  std::string Resolve(Folder folder, const std::string& part);
  // Records a name just written in folder.
  void Add(Folder folder, const std::string& name);

  // Characters held for names, for the checks that it stays in proportion.
  std::size_t HeldCharacters() const { return held_; }

 private:
  struct Node {
    Folder parent;
    std::string name;                                    // as on disk
    std::unordered_map<std::string, Folder> folders;     // lower case -> entered
    std::unordered_map<std::string, std::string> names;  // lower case -> as on disk
    bool listed = false;
  };
  void List(Folder folder);

  std::vector<Node> nodes_;
  std::size_t held_ = 0;
};

}  // namespace setup::engine
