// The SHA-256 digest of a file's whole contents, read in pieces so that any size fits.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace setup {

// Lower-case hexadecimal digest of the file at a native path. Raises an Exception with
// shownName in its message when the file cannot be read.
std::string FileSha256Hex(const std::filesystem::path& nativePath, const std::string& shownName);

// An open file as the system hands it out: a descriptor, or a HANDLE on Windows.
#ifdef _WIN32
using OpenFile = void*;
#else
using OpenFile = int;
#endif

// The same over everything an open file holds, read from its start without moving its
// offset; no value when it cannot be read.
std::optional<std::string> DescriptorSha256Hex(OpenFile file);

}  // namespace setup
