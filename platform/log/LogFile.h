// The file operations of the setup log, as each system provides them.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string_view>

namespace setup::log_file {

// An open log file: a descriptor, or a HANDLE on Windows; kClosed when none.
using Handle = std::intptr_t;
inline constexpr Handle kClosed = -1;

std::tm LocalTime(std::time_t seconds);

// Whether the entry is a regular file of this user (never a link): only such files are
// ours to remove.
bool IsOwnRegularFile(const std::filesystem::path& path);

// Creates a new file for this user alone, never through a link and never over an
// existing entry; kClosed when that fails, with exists telling whether the name was taken.
Handle CreateNew(const std::filesystem::path& path, bool& exists);

// Appends bytes; the number written, or a negative number on failure.
std::int64_t Append(Handle file, std::string_view bytes);

void Close(Handle file);

}  // namespace setup::log_file
