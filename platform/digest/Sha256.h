// The SHA-256 digest of a file's whole contents, read in pieces so that any size fits.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace setup {

// Lower-case hexadecimal digest of the file at a native path. Raises an Exception with
// shownName in its message when the file cannot be read.
std::string FileSha256Hex(const std::filesystem::path& nativePath, const std::string& shownName);

// The same over everything an open file descriptor holds, read from its start without
// moving its offset; no value when it cannot be read.
std::optional<std::string> DescriptorSha256Hex(int fd);

}  // namespace setup
