// Files read and written as a whole. Replacement is atomic, so that no crash leaves
// half a file: the new contents go to a temporary file beside the old one, which is
// flushed and then renamed over it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace setup {

// The file's bytes; no value when it cannot be read, is not a regular file (refused at
// once, a FIFO included), or is larger than maxSize.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path,
                                         std::uintmax_t maxSize = UINTMAX_MAX);

// Writes bytes as the file at path, creating or replacing it; an existing file keeps
// its permissions. On failure the old file is as it was, no temporary file is left,
// and the error tells why.
std::error_code ReplaceFileAtomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace setup
