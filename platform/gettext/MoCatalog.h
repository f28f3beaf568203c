// Our reader of GNU gettext MO catalogues: both byte orders, with or without the hash
// table. Anything malformed makes the whole file unusable rather than half-read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

class MoCatalog {
 public:
  // The largest file taken for a catalogue: the program's own catalogues are some tens
  // of kilobytes, so anything beyond a mebibyte is no catalogue of ours and is refused
  // like any other unusable file.
  static constexpr std::size_t kLargestFile = std::size_t{1} << 20;

  // The catalogue in bytes, or nothing when they are not a well-formed MO file of
  // major revision 0 within kLargestFile. Neither reader lets an error escape.
  static std::optional<MoCatalog> Parse(std::string_view bytes);
  // Parse() over a file's contents; nothing when it cannot be read either.
  static std::optional<MoCatalog> Load(const std::filesystem::path& file);

  // The translation of key ("context\x04text" for an entry with a context); nothing
  // when the catalogue has no entry or only an empty translation, as in gettext.
  std::optional<std::string_view> Lookup(std::string_view key) const;

  // The character set that the header entry declares ("" without one).
  const std::string& Charset() const { return charset_; }
  bool DeclaresUtf8() const;

  // Results point into the file's bytes, which only a move keeps in place.
  MoCatalog(MoCatalog&&) = default;
  MoCatalog& operator=(MoCatalog&&) = default;
  MoCatalog(const MoCatalog&) = delete;
  MoCatalog& operator=(const MoCatalog&) = delete;

 private:
  MoCatalog() = default;
  static std::optional<MoCatalog> Read(std::vector<char> bytes);

  std::string_view Bytes() const { return {bytes_.data(), bytes_.size()}; }
  // Entries are found in the file as it is, by its hash table or else by binary search
  // over its sorted keys: no copies and no index to build. Each comparison reads no
  // more of an original than the key's length, and the probes are few, so a lookup
  // costs in proportion to its key whatever the file holds.
  std::optional<std::uint32_t> Find(std::string_view key) const;
  std::optional<std::uint32_t> FindByHash(std::string_view key) const;
  std::optional<std::uint32_t> FindBySearch(std::string_view key) const;
  std::string_view Original(std::uint32_t index) const;
  std::string_view Translation(std::uint32_t index) const;

  std::vector<char> bytes_;
  bool bigEndian_ = false;
  std::uint32_t count_ = 0;
  std::uint32_t originals_ = 0;
  std::uint32_t translations_ = 0;
  std::uint32_t hashSize_ = 0;
  std::uint32_t hashOffset_ = 0;
  std::string charset_;
};

}  // namespace setup
