// Files read and written as a whole, by the rules Windows applies to a program that
// saves a file: a read-only file is not replaced, a symlink is written through to its
// target, and anything that is not a regular file is refused without being opened.
// Where the folder allows it, no crash leaves half a file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace setup {

// The file's bytes; no value when it cannot be read, is not a regular file (refused
// before it is opened, a FIFO included), or is larger than maxSize.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path,
                                         std::uintmax_t maxSize = UINTMAX_MAX);

// Writes bytes as the file at path, creating or replacing it:
// - a symlink (or a chain of them) is followed and its final target written, created
//   when it does not exist yet;
// - an existing entry that is not a regular file is refused (EISDIR for a folder,
//   EINVAL otherwise) and never opened;
// - a read-only file is refused (EACCES) and stays as it was. Read-only is what Wine
//   shows as the read-only attribute, a file without any write permission bit, and
//   also a file this process may not write;
// - otherwise the file is replaced atomically: the bytes go to a temporary file beside
//   it, which is flushed and renamed over it, keeping the old file's permissions (and
//   its owner where that is allowed). On failure the old file is as it was and no
//   temporary file is left;
// - when the folder takes no new entry but the file itself may be written, the file is
//   rewritten in place, the one case that cannot be atomic. Room for the new bytes is
//   reserved first, so that a full disk or a quota refuses the write before a byte of
//   the file changes.
// A new file gets 0666 less the umask.
std::error_code SaveWholeFile(const std::filesystem::path& path, std::string_view bytes);

// The name of a writer's temporary file beside the file name: ".<name>.<process>.<n>.tmp",
// n telling apart the attempts of one process.
std::string TemporaryName(std::string_view name, unsigned attempt);

// Removes the temporary files beside path that writers of this program left when their
// process died in the middle of a write; those of running processes stay.
void RemoveStaleTemporaries(const std::filesystem::path& path);

}  // namespace setup
