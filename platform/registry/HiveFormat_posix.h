// Wine's text format of a registry hive: "[Key\\Path] stamp" section lines followed by
// their values ("name"="text", str(2):"...", dword:..., hex(n):...), with C-like
// escapes. Reads what Wine writes and adds key sections the way Wine would.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::uint32_t REG_MULTI_SZ = 7;

struct RegistryValue {
  std::string name;
  std::uint32_t type = REG_NONE;
  std::u16string text;  // string values (and strings stored as hex(1) or hex(2))
  std::string bytes;    // other values
};

struct HiveKey {
  std::string path;  // unescaped, "Software\Microsoft\..."
  std::vector<RegistryValue> values;
};

// Every key section of the hive, in file order, with its values in line order, read as
// Wine reads them: lines may be indented, only hex data continues on the next line, and
// a value whose data is malformed is kept with type REG_NONE and no data. A key may have
// several sections; lines that are neither sections nor values are skipped.
std::vector<HiveKey> ParseHive(std::string_view contents);

// The hive's text with an empty section for the key added at its end.
std::string WithHiveKey(std::string_view contents, std::string_view path, std::time_t now);

// The first line of every hive file.
inline constexpr std::string_view kHiveHeader = "WINE REGISTRY Version 2";

}  // namespace setup
