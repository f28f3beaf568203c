// The binary layout of a shell link (".lnk") file: the fields our link object keeps,
// turned into the bytes that Windows and other readers open, and read back from any
// file, hostile ones included, without reading outside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace setup {

// Texts are the program's 8-bit texts (UTF-8).
struct LinkData {
  std::uint32_t fileAttributes = 0;
  std::uint32_t fileSize = 0;
  std::int32_t iconIndex = 0;
  std::uint32_t showCommand = 1;  // SW_SHOWNORMAL
  std::uint16_t hotKey = 0;       // virtual key in the low byte, modifiers in the high byte
  std::string targetPath;         // the local path of the target ("C:\DIR\PROG.EXE")
  std::string networkPath;        // the target as a network path, when a file holds one
  std::string description;
  std::string relativePath;
  std::string workingDirectory;
  std::string arguments;
  std::string iconLocation;

  bool operator==(const LinkData&) const = default;
};

// The file for the fields. A target of the form "X:\..." is written as a local path on
// a fixed drive of that letter (with a shell item list for the shell's own resolver);
// any other target text is kept as the link's relative path. No value when a text is
// too long for the format (65535 UTF-16 units).
std::optional<std::string> EncodeLink(const LinkData& link);

// The fields of a link file; no value when the bytes are not a well-formed link.
std::optional<LinkData> DecodeLink(const unsigned char* data, std::size_t size);

}  // namespace setup
