#include "platform/registry/Registry.h"

#include <optional>

#include "platform/base/Exception.h"
#include "platform/base/NoCase.h"
#include "platform/base/SysUtils.h"
#include "platform/base/TextCodec.h"
#include "platform/base/Translate.h"
#include "platform/base/WholeFile.h"

namespace setup {
namespace {

// "a\\b\" becomes "a\b": empty parts are dropped.
std::string NormalizeKeyPath(std::string_view path) {
  std::string out;
  std::size_t start = 0;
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

}  // namespace

TRegistry::TRegistry(const FileSystem& files) : files_(files) {}

void TRegistry::SetRootKey(HKEY root) {
  CloseKey();
  rootKey_ = root;
}

void TRegistry::CloseKey() {
  open_ = false;
  currentPath_.clear();
  values_.clear();
}

std::filesystem::path TRegistry::HivePath() const {
  switch (rootKey_) {
    case HKEY_CURRENT_USER:
      return files_.Prefix() / "user.reg";
    case HKEY_LOCAL_MACHINE:
      return files_.Prefix() / "system.reg";
    default:
      return {};
  }
}

bool TRegistry::OpenKey(std::string_view key, bool canCreate) {
  const std::filesystem::path hive = HivePath();
  if (hive.empty()) return false;
  const bool absolute = !key.empty() && key.front() == '\\';
  const std::string path =
      NormalizeKeyPath(open_ && !absolute ? currentPath_ + "\\" + std::string(key) : key);
  const std::string wanted = AsciiUpperText(path);

  std::error_code error;
  const bool hiveExists = std::filesystem::exists(hive, error);
  std::string contents;
  if (hiveExists) {
    auto bytes = ReadWholeFile(hive);
    if (!bytes) return false;
    contents = std::move(*bytes);
  }

  // A key exists when its section does, or the section of a key below it (Wine keeps
  // only the keys that hold values or have no subkeys). The root always exists. Like
  // Wine, every section of the key counts, in file order, and a later value of a name
  // replaces an earlier one.
  bool found = path.empty() && hiveExists;
  std::map<std::string, RegistryValue, std::less<>> values;
  for (auto& hiveKey : ParseHive(contents)) {
    const std::string name = AsciiUpperText(NormalizeKeyPath(hiveKey.path));
    if (name == wanted) {
      found = true;
      for (auto& value : hiveKey.values)
        values.insert_or_assign(AsciiUpperText(value.name), std::move(value));
    } else if (name.size() > wanted.size() && name.compare(0, wanted.size(), wanted) == 0 &&
               (wanted.empty() || name[wanted.size()] == '\\')) {
      found = true;
    }
  }
  if (!found) {
    if (!canCreate || path.empty()) return false;
    if (SaveWholeFile(hive, WithHiveKey(contents, path, std::time(nullptr)))) return false;
  }
  CloseKey();
  open_ = true;
  currentPath_ = path;
  values_ = std::move(values);
  return true;
}

std::string TRegistry::ReadString(std::string_view name) const {
  const auto it = values_.find(AsciiUpperText(name));
  if (it == values_.end()) return {};
  const RegistryValue& value = it->second;
  if (value.type != REG_SZ && value.type != REG_EXPAND_SZ)
    throw ERegistryException(Format(_(N_("Invalid data type for '%s'")), std::string(name)));
  const std::u16string_view text(value.text);
  return Utf16ToUtf8(text.substr(0, text.find(u'\0')));
}

}  // namespace setup
