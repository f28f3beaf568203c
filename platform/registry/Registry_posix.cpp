// The registry on Linux: the Wine prefix's hive files, read and written as text.
#include <map>
#include <optional>

#include "platform/base/Exception.h"
#include "platform/base/NoCase.h"
#include "platform/base/SysUtils.h"
#include "platform/base/TextCodec.h"
#include "platform/base/Translate.h"
#include "platform/base/WholeFile.h"
#include "platform/registry/HiveFormat_posix.h"
#include "platform/registry/Registry.h"

namespace setup {

struct TRegistry::OpenKeyState {
  std::map<std::string, RegistryValue, std::less<>> values;  // names in upper case
};

namespace {

std::filesystem::path HivePath(const FileSystem& files, HKEY root) {
  switch (root) {
    case HKEY_CURRENT_USER:
      return files.Prefix() / "user.reg";
    case HKEY_LOCAL_MACHINE:
      return files.Prefix() / "system.reg";
    default:
      return {};
  }
}

}  // namespace

void TRegistry::ReleaseKey::operator()(OpenKeyState* state) const {
  delete state;
}

TRegistry::KeyState TRegistry::OpenState(const std::string& path, bool canCreate) const {
  const std::filesystem::path hive = HivePath(files_, rootKey_);
  if (hive.empty()) return nullptr;
  const std::string wanted = AsciiUpperText(path);

  std::error_code error;
  const bool hiveExists = std::filesystem::exists(hive, error);
  std::string contents;
  if (hiveExists) {
    auto bytes = ReadWholeFile(hive);
    if (!bytes) return nullptr;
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
    if (!canCreate || path.empty()) return nullptr;
    if (SaveWholeFile(hive, WithHiveKey(contents, path, std::time(nullptr)))) return nullptr;
  }
  return KeyState(new OpenKeyState{std::move(values)});
}

std::string TRegistry::ReadString(std::string_view name) const {
  if (!key_) return {};
  const auto it = key_->values.find(AsciiUpperText(name));
  if (it == key_->values.end()) return {};
  const RegistryValue& value = it->second;
  if (value.type != REG_SZ && value.type != REG_EXPAND_SZ)
    throw ERegistryException(Format(_(N_("Invalid data type for '%s'")), std::string(name)));
  const std::u16string_view text(value.text);
  return Utf16ToUtf8(text.substr(0, text.find(u'\0')));
}

}  // namespace setup
