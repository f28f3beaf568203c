// The folders below the extraction folder that entries lead through, each known once
// without regard to case for letters of every script, as Windows names them, so that an archive
// replaces "Lib\A.dll" when it holds "LIB/a.dll" instead of putting a second file beside it. Each
// folder keeps only its own name: memory and work stay in proportion to the entry names, however
// deep. Folders are reached from the extraction folder one name at a time through open handles,
// never through a symbolic link or other reparse point, so that no entry lands outside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/Descriptor.h"

namespace setup::engine {

class FolderTree {
 public:
  using Folder = std::uint32_t;
  // An open folder; whoever holds it may use it after the tree let it go.
  using Handle = std::shared_ptr<const Descriptor>;
  static constexpr Folder kBase = 0;
  // Open folders held at most at once: enough for a walk down and back, few enough to
  // leave the process its descriptors however many folders an archive has.
  static constexpr std::size_t kMostOpen = 64;

  // Opens the extraction folder itself, a link to it followed as the user named it.
  explicit FolderTree(std::string base);

  // Finds or makes the sub-folder part of folder and moves folder on to it; 0 or the
  // system's error number, ELOOP when part is a symbolic link (which is left as it is).
  int Enter(Folder& folder, const std::string& part);
  // Whether part of folder has been entered before.
  bool Knows(Folder folder, const std::string& part) const;
  // The native path of a folder, for texts and for telling destinations apart.
  std::string Path(Folder folder) const;
  // The folder opened, reopened from the nearest open one when the tree let it go; no
  // value, with error set, when that walk now meets a link or fails.
  Handle Open(Folder folder, int& error);
  // The name under which part exists in folder, or part itself when nothing matches.
  std::string Resolve(Folder folder, const std::string& part);
  // Records a name just written in folder.
  void Add(Folder folder, const std::string& name);
  // Whether name may name something in folder: a name, in any case, that was there when
  // the folder was listed (every folder entered is) or was written since, or a short name
  // (Windows makes those with a "~"), which may stand for one under its long name.
  bool MayHold(Folder folder, const std::string& name) const;

  // Characters held for names, for the checks that it stays in proportion.
  std::size_t HeldCharacters() const { return held_; }

 private:
  struct Node {
    Folder parent;
    std::string name;                                    // as on disk
    std::unordered_map<std::string, Folder> folders;     // case key -> entered
    std::unordered_map<std::string, std::string> names;  // case key -> as on disk
    bool listed = false;
    Handle handle;
    std::uint64_t opening = 0;  // which opening handle is, for the queue below
  };
  // Lists the folder's names once, removing what an earlier, interrupted extraction
  // left of its own temporary files there.
  void List(Folder folder, NativeFile fd);
  void Hold(Folder folder, NativeFile fd);

  std::vector<Node> nodes_;
  std::deque<std::pair<Folder, std::uint64_t>> opened_;  // oldest first
  std::uint64_t openings_ = 0;
  std::size_t open_ = 0;
  std::size_t held_ = 0;
  int baseError_ = 0;
};

// Whether name is one of the temporary files an extraction writes an entry to first.
bool IsTemporaryName(const std::string& name);
// The temporary name an extraction by process pid writes its n-th entry to.
std::string TemporaryName(long pid, unsigned n);

}  // namespace setup::engine
