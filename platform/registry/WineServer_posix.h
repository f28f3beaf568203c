// The registry of a prefix while a wineserver of that prefix runs. The server reads
// user.reg and system.reg once, when it starts, and from then on the registry lives in
// its memory: what the session changes reaches the files only when the server writes
// its whole registry back, about thirty seconds after a change and when it ends (Wine's
// RegFlushKey does nothing); what is added to the files behind its back is never seen by
// the session and is overwritten by that write. So while a server runs, the files may
// hold an old desktop folder or miss a key the session has, and a key added to them is
// lost: the key is made and read through the server instead, with Wine's own reg tool.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/base/FileSystem.h"
#include "platform/registry/Registry.h"

namespace setup {

// True when a wineserver of the prefix runs now: the server holds a lock on the file
// "lock" of its folder, /tmp/.wine-<uid>/server-<device>-<inode> of the prefix (Debian's
// Wine keeps the name of the folder below /tmp in the prefix's file "wineserver").
bool WineServerRunning(const std::filesystem::path& prefix);

// One key as the running wineserver of a prefix holds it, made there when missing
// (`wine reg add`, which leaves an existing key and its values as they are) and
// exported (`wine reg export`) into a throwaway prefix of its own, whose hive holds that
// key alone: a TRegistry on Files() reads it as it reads any hive. Each Wine command may
// take timeoutSeconds.
class WineServerKey {
 public:
  WineServerKey(const FileSystem& files, HKEY root, std::string_view key, int timeoutSeconds = 30);
  ~WineServerKey();
  WineServerKey(const WineServerKey&) = delete;
  WineServerKey& operator=(const WineServerKey&) = delete;

  // False when the key could not be made or read through the server.
  bool Taken() const { return snapshot_.has_value(); }
  // The throwaway prefix; only when Taken().
  const FileSystem& Files() const { return *snapshot_; }

 private:
  std::filesystem::path folder_;
  std::optional<FileSystem> snapshot_;
};

}  // namespace setup
