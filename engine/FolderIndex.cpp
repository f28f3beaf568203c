#include "engine/FolderIndex.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>

namespace setup::engine {
namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

FolderIndex::Names& FolderIndex::Listing(const std::string& folder) {
  auto found = folders_.find(folder);
  if (found != folders_.end()) return found->second;
  Names& names = folders_[folder];
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* item = readdir(dir)) names.emplace(Upper(item->d_name), item->d_name);
    closedir(dir);
  }
  return names;
}

std::string FolderIndex::Resolve(const std::string& folder, const std::string& part) {
  struct stat info;
  if (lstat((folder + "/" + part).c_str(), &info) == 0) return part;
  const Names& names = Listing(folder);
  const auto match = names.find(Upper(part));
  return match == names.end() ? part : match->second;
}

void FolderIndex::Add(const std::string& folder, const std::string& part) {
  auto found = folders_.find(folder);
  if (found != folders_.end()) found->second.emplace(Upper(part), part);
}

}  // namespace setup::engine
