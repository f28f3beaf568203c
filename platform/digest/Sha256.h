// The SHA-256 digest of a file's whole contents, read in pieces so that any size fits.
#pragma once

#include <filesystem>
#include <string>

namespace setup {

// Lower-case hexadecimal digest of the file at a native path. Raises an Exception with
// shownName in its message when the file cannot be read.
std::string FileSha256Hex(const std::filesystem::path& nativePath, const std::string& shownName);

}  // namespace setup
