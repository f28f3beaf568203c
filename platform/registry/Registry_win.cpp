// The registry on Windows: the system's own, through its API.
#include <windows.h>

#include <vector>

#include "platform/base/Exception.h"
#include "platform/base/SysUtils.h"
#include "platform/base/Translate.h"
#include "platform/base/WideText.h"
#include "platform/registry/Registry.h"

namespace setup {

// Owns the registry handle of the open key; deleting the state closes the handle.
struct TRegistry::OpenKeyState {
  HKEY handle = nullptr;
  ~OpenKeyState() {
    if (handle) RegCloseKey(handle);
  }
};

void TRegistry::ReleaseKey::operator()(OpenKeyState* state) const {
  delete state;
}

TRegistry::KeyState TRegistry::OpenState(const std::string& path, bool canCreate) const {
  const HKEY root = rootKey_;
  // A zero root opens nothing.
  if (!root) return nullptr;
  const std::wstring widePath = Utf8ToWide(path);
  KeyState state(new OpenKeyState);
  // Read access is enough for an existing key, since only ReadString uses the handle.
  LSTATUS status = RegOpenKeyExW(root, widePath.c_str(), 0, KEY_READ, &state->handle);
  // Only a missing key is created, and never the root itself, whose path is empty.
  if (status == ERROR_FILE_NOT_FOUND && canCreate && !path.empty()) {
    status = RegCreateKeyExW(root, widePath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_READ | KEY_WRITE, nullptr, &state->handle, nullptr);
  }
  // On failure the state goes out of scope here, and its destructor closes any handle it holds.
  if (status != ERROR_SUCCESS) return nullptr;
  return state;
}

std::string TRegistry::ReadString(std::string_view name) const {
  if (!key_) return {};
  const std::wstring wideName = Utf8ToWide(name);
  // The size may change between the two calls; what arrives is what counts.
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD type = 0;
    DWORD size = 0;
    LSTATUS status =
        RegQueryValueExW(key_->handle, wideName.c_str(), nullptr, &type, nullptr, &size);
    // A missing value, or any failure to query it, gives the empty text rather than an exception.
    if (status == ERROR_FILE_NOT_FOUND) return {};
    if (status != ERROR_SUCCESS) return {};
    if (type != REG_SZ && type != REG_EXPAND_SZ)
      throw ERegistryException(Format(_(N_("Invalid data type for '%s'")), std::string(name)));
    // One more wchar_t than the reported size stays zero, so the text is terminated even when
    // stored without a NUL. For example, a size of 10 bytes gives 6 units, and 10 bytes are
    // offered.
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
    DWORD bytes = static_cast<DWORD>((text.size() - 1) * sizeof(wchar_t));
    status = RegQueryValueExW(key_->handle, wideName.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(text.data()), &bytes);
    // The value grew after the size was read, so the loop asks again. After four tries the result
    // is empty.
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) return {};
    // The type is checked again because the value may have been replaced between the two calls.
    if (type != REG_SZ && type != REG_EXPAND_SZ)
      throw ERegistryException(Format(_(N_("Invalid data type for '%s'")), std::string(name)));
    // Only the bytes actually returned count, cut at the first NUL.
    const std::wstring_view value(text.data(), bytes / sizeof(wchar_t));
    return WideToUtf8(value.substr(0, value.find(L'\0')));
  }
  return {};
}

}  // namespace setup
