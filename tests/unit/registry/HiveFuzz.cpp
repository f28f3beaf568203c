// Feeds arbitrary bytes to the hive reader. Whatever the hive holds, a key section we
// add to it must be read back: no line of the old text may swallow it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/registry/HiveFormat_posix.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view contents(reinterpret_cast<const char*>(data), size);
  setup::ParseHive(contents);
  const std::string added = setup::WithHiveKey(contents, "Software\\Fuzz\\Sleutel", 0);
  for (const auto& key : setup::ParseHive(added))
    if (key.path == "Software\\Fuzz\\Sleutel") return 0;
  std::abort();
}
