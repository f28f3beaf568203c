// Catalogues for the translation tests: compiled from .po text by msgfmt, or laid out
// byte by byte for cases msgfmt refuses to write.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace setup::test {

struct PoEntry {
  std::string key;
  std::string translation;
  std::string context = {};
};

// Compiles the entries with msgfmt (extra options such as "--endianness=big") into
// mo, whose header declares charset. False when msgfmt failed.
bool CompileCatalog(const std::filesystem::path& mo, const std::vector<PoEntry>& entries,
                    const std::vector<std::string>& msgfmtOptions = {},
                    const std::string& charset = "UTF-8");

// The catalogue's place below a program folder for a language code.
std::filesystem::path CatalogPath(const std::filesystem::path& base, const std::string& code);

// A little-endian MO file without hash table, entries stored as given, header first.
std::string MoBytes(const std::vector<PoEntry>& entries);

}  // namespace setup::test
