/*
 * Holds the part of TRegistry shared by both platforms: path normalisation and the state of the
 * open key and root. Each platform supplies OpenState and ReadString.
 */
#include "platform/registry/Registry.h"

namespace setup {

std::string TRegistry::NormalizeKeyPath(std::string_view path) {
  std::string out;
  std::size_t start = 0;
  // The test is "<=" so the loop also takes the part after the last backslash. For example "a\\b\"
  // gives the parts "a", "", "b" and "", and the result is "a\b".
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) {
      if (!out.empty()) out += '\\';
      out += path.substr(start, end - start);
    }
    start = end + 1;
  }
  return out;
}

TRegistry::TRegistry(const FileSystem& files) : files_(files) {}
TRegistry::~TRegistry() = default;

void TRegistry::CloseKey() {
  open_ = false;
  currentPath_.clear();
  key_.reset();
}

bool TRegistry::OpenKey(std::string_view key, bool canCreate) {
  // A key below the open one, unless it starts at the root.
  const bool absolute = !key.empty() && key.front() == '\\';
  const std::string path =
      NormalizeKeyPath(open_ && !absolute ? currentPath_ + "\\" + std::string(key) : key);
  KeyState state = OpenState(path, canCreate);
  if (!state) return false;
  // The old key is closed only after OpenState has succeeded, so a failed open leaves the previous
  // key open and unchanged.
  CloseKey();
  open_ = true;
  currentPath_ = path;
  key_ = std::move(state);
  return true;
}

void TRegistry::SetRootKey(HKEY root) {
  CloseKey();
  rootKey_ = root;
}

}  // namespace setup
