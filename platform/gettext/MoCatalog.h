// Our reader of GNU gettext MO catalogues: both byte orders, with or without the hash
// table. Anything malformed makes the whole file unusable rather than half-read.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace setup {

class MoCatalog {
 public:
  // The catalogue in bytes, or nothing when they are not a well-formed MO file of
  // major revision 0.
  static std::optional<MoCatalog> Parse(std::string_view bytes);
  // Parse() over a file's contents; nothing when it cannot be read either.
  static std::optional<MoCatalog> Load(const std::filesystem::path& file);

  // The translation of key ("context\x04text" for an entry with a context); nothing
  // when the catalogue has no entry or only an empty translation, as in gettext.
  std::optional<std::string_view> Lookup(std::string_view key) const;

  // The character set that the header entry declares ("" without one).
  const std::string& Charset() const { return charset_; }
  bool DeclaresUtf8() const;

  std::size_t Size() const { return entries_.size(); }

 private:
  std::map<std::string, std::string, std::less<>> entries_;
  std::string charset_;
};

}  // namespace setup
