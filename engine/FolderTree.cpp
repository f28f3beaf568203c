#include "engine/FolderTree.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/base/NoCase.h"

namespace setup::engine {

FolderTree::FolderTree(std::string base) {
  nodes_.push_back({kBase, std::move(base), {}, {}, false});
}

std::string FolderTree::Path(Folder folder) const {
  std::vector<const std::string*> parts;
  for (; folder != kBase; folder = nodes_[folder].parent) parts.push_back(&nodes_[folder].name);
  std::string path = nodes_[kBase].name;
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) path += "/" + **part;
  return path;
}

void FolderTree::List(Folder folder) {
  if (nodes_[folder].listed) return;
  nodes_[folder].listed = true;
  if (DIR* dir = opendir(Path(folder).c_str())) {
    while (const dirent* item = readdir(dir)) Add(folder, item->d_name);
    closedir(dir);
  }
}

std::string FolderTree::Resolve(Folder folder, const std::string& part) {
  struct stat info;
  if (lstat((Path(folder) + "/" + part).c_str(), &info) == 0) return part;
  List(folder);
  const auto& names = nodes_[folder].names;
  const auto match = names.find(AsciiLowerText(part));
  return match == names.end() ? part : match->second;
}

void FolderTree::Add(Folder folder, const std::string& name) {
  if (nodes_[folder].names.emplace(AsciiLowerText(name), name).second) held_ += 2 * name.size();
}

bool FolderTree::Knows(Folder folder, const std::string& part) const {
  return nodes_[folder].folders.count(AsciiLowerText(part)) != 0;
}

int FolderTree::Enter(Folder& folder, const std::string& part) {
  const std::string key = AsciiLowerText(part);
  if (const auto known = nodes_[folder].folders.find(key); known != nodes_[folder].folders.end()) {
    folder = known->second;
    return 0;
  }
  const std::string existing = Resolve(folder, part);
  const std::string path = Path(folder) + "/" + existing;
  bool made = false;
  if (mkdir(path.c_str(), 0777) == 0) {
    made = true;
    Add(folder, existing);
  } else {
    if (errno != EEXIST) return errno;
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return errno;
    if (!S_ISDIR(info.st_mode)) return ENOTDIR;
  }
  const auto child = static_cast<Folder>(nodes_.size());
  nodes_.push_back({folder, existing, {}, {}, made});  // a folder just made holds nothing yet
  nodes_[folder].folders.emplace(key, child);
  held_ += existing.size() + key.size();
  folder = child;
  return 0;
}

}  // namespace setup::engine
