#include "engine/FolderTree.h"

#include <cerrno>
#include <cstdlib>

#include "engine/FolderAccess.h"

#include "engine/WindowsCase.h"

namespace setup::engine {
namespace {

constexpr char kTemporaryStart[] = ".dz";

bool AllDigits(const std::string& text, std::size_t from, std::size_t to) {
  if (from >= to) return false;
  for (std::size_t i = from; i < to; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// The process that wrote a temporary file of that name; 0 when it is not one.
long WriterOf(const std::string& name) {
  if (name.rfind(kTemporaryStart, 0) != 0) return 0;
  const std::size_t dash = name.find('-');
  const std::size_t start = sizeof kTemporaryStart - 1;
  if (dash == std::string::npos || !AllDigits(name, start, dash) ||
      !AllDigits(name, dash + 1, name.size()) || dash - start > 9)
    return 0;
  return std::strtol(name.c_str() + start, nullptr, 10);
}

// Left by an extraction that ended without clearing up: its process is gone. Files of a
// process still running, this one included, belong to an extraction under way.
bool IsLeftOver(const std::string& name) {
  const long writer = WriterOf(name);
  return writer > 0 && writer != CurrentProcessId() && ProcessHasEnded(writer);
}

}  // namespace

bool IsTemporaryName(const std::string& name) {
  return WriterOf(name) > 0;
}

std::string TemporaryName(long pid, unsigned n) {
  return kTemporaryStart + std::to_string(pid) + "-" + std::to_string(n);
}

FolderTree::FolderTree(std::string base) {
  nodes_.push_back({kBase, std::move(base), {}, {}, false, nullptr, 0});
  const NativeFile fd = OpenFolderPath(nodes_[kBase].name, baseError_);
  if (fd == kNoFile) return;
  nodes_[kBase].handle = std::make_shared<const Descriptor>(fd);
  List(kBase, fd);
}

std::string FolderTree::Path(Folder folder) const {
  std::vector<const std::string*> parts;
  for (; folder != kBase; folder = nodes_[folder].parent) parts.push_back(&nodes_[folder].name);
  std::string path = nodes_[kBase].name;
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) path += "/" + **part;
  return path;
}

void FolderTree::Hold(Folder folder, NativeFile fd) {
  Node& node = nodes_[folder];
  node.handle = std::make_shared<const Descriptor>(fd);
  node.opening = ++openings_;
  opened_.emplace_back(folder, node.opening);
  ++open_;
  // The oldest go first: an archive's entries come folder by folder, so those are the
  // ones least likely to be needed again.
  while (open_ > kMostOpen && !opened_.empty()) {
    const auto [oldest, opening] = opened_.front();
    opened_.pop_front();
    if (nodes_[oldest].opening != opening || !nodes_[oldest].handle) continue;
    nodes_[oldest].handle.reset();
    --open_;
  }
}

FolderTree::Handle FolderTree::Open(Folder folder, int& error) {
  if (nodes_[folder].handle) return nodes_[folder].handle;
  if (folder == kBase) {
    error = baseError_ ? baseError_ : EBADF;
    return nullptr;
  }
  // The nearest folder still open, then down again a name at a time.
  std::vector<Folder> down;
  Folder from = folder;
  for (; from != kBase && !nodes_[from].handle; from = nodes_[from].parent) down.push_back(from);
  Handle parent = nodes_[from].handle;
  if (!parent) {
    error = baseError_ ? baseError_ : EBADF;
    return nullptr;
  }
  for (auto next = down.rbegin(); next != down.rend(); ++next) {
    const NativeFile fd = OpenFolderBelow(parent->get(), nodes_[*next].name, error);
    if (fd == kNoFile) return nullptr;
    Hold(*next, fd);
    parent = nodes_[*next].handle;
  }
  return parent;
}

void FolderTree::List(Folder folder, NativeFile fd) {
  if (nodes_[folder].listed) return;
  nodes_[folder].listed = true;
  ListNames(fd, [&](const std::string& name) {
    if (IsLeftOver(name) && RemoveFileBelow(fd, name)) return;
    Add(folder, name);
  });
}

std::string FolderTree::Resolve(Folder folder, const std::string& part) {
  int error = 0;
  const Handle handle = Open(folder, error);
  if (!handle) return part;
  if (HasExactName(handle->get(), part)) return part;
  List(folder, handle->get());
  const auto& names = nodes_[folder].names;
  const auto match = names.find(WindowsCaseKey(part));
  return match == names.end() ? part : match->second;
}

void FolderTree::Add(Folder folder, const std::string& name) {
  if (nodes_[folder].names.emplace(WindowsCaseKey(name), name).second) held_ += 2 * name.size();
}

bool FolderTree::MayHold(Folder folder, const std::string& name) const {
  return name.find('~') != std::string::npos || nodes_[folder].names.count(WindowsCaseKey(name));
}

bool FolderTree::Knows(Folder folder, const std::string& part) const {
  return nodes_[folder].folders.count(WindowsCaseKey(part)) != 0;
}

int FolderTree::Enter(Folder& folder, const std::string& part) {
  const std::string key = WindowsCaseKey(part);
  if (const auto known = nodes_[folder].folders.find(key); known != nodes_[folder].folders.end()) {
    folder = known->second;
    return 0;
  }
  int error = 0;
  const Handle parent = Open(folder, error);
  if (!parent) return error;
  const std::string existing = Resolve(folder, part);
  const int making = MakeFolderBelow(parent->get(), existing);
  const bool made = making == 0;
  if (!made && making != EEXIST) return making;
  const NativeFile fd = OpenFolderBelow(parent->get(), existing, error);
  if (fd == kNoFile) return error;
  if (made) Add(folder, existing);
  const auto child = static_cast<Folder>(nodes_.size());
  // A folder just made holds nothing yet: it needs no listing.
  nodes_.push_back({folder, existing, {}, {}, made, nullptr, 0});
  nodes_[folder].folders.emplace(key, child);
  held_ += existing.size() + key.size();
  Hold(child, fd);
  if (!made) List(child, fd);
  folder = child;
  return 0;
}

}  // namespace setup::engine
