// TRegistry: the registry keys and text values of the current user: on Linux those of
// the Wine prefix, kept in its hive user.reg (the local machine's in system.reg); on
// Windows the system's own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/FileSystem.h"

// On Windows the root keys are the system's own.
#ifdef _WIN32
#include <windows.h>
#else
namespace setup {
using HKEY = std::uint32_t;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002;
}  // namespace setup
#endif

namespace setup {

class TRegistry {
 public:
  // Root HKEY_CURRENT_USER, no key open.
  explicit TRegistry(const FileSystem& files);
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  HKEY RootKey() const { return rootKey_; }
  // Closes the open key.
  void SetRootKey(HKEY root);

  // Opens the key (a path with a leading "\" starts at the root, any other below the
  // open key), creating it when missing and canCreate holds: its section is added to
  // the hive, every other line of which stays as it was. True on success; never raises.
  bool OpenKey(std::string_view key, bool canCreate);
  void CloseKey();
  // The path of the open key below the root; empty when none is open.
  const std::string& CurrentPath() const { return currentPath_; }

  // The text of a plain or expandable string value of the open key, as stored and cut
  // at its first NUL; the empty text when there is no such value. A value of any other
  // type raises ERegistryException "Invalid data type for '%s'".
  std::string ReadString(std::string_view name) const;

 private:
  // The values of the open key: read from the hive on Linux, the key's handle on Windows.
  struct OpenKeyState;
  struct ReleaseKey {
    void operator()(OpenKeyState* state) const;
  };
  using KeyState = std::unique_ptr<OpenKeyState, ReleaseKey>;

  // The key at a normalised path below the root, made first when canCreate allows; none
  // when it does not exist or cannot be opened. Each platform's own.
  KeyState OpenState(const std::string& path, bool canCreate) const;

  // "a\\b\" becomes "a\b": empty parts are dropped.
  static std::string NormalizeKeyPath(std::string_view path);

  const FileSystem& files_;
  HKEY rootKey_ = HKEY_CURRENT_USER;
  bool open_ = false;
  std::string currentPath_;
  KeyState key_;
};

}  // namespace setup
