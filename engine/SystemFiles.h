// The few system services the engine's shared logic needs of files, one realisation per
// platform (SystemFiles_posix.cpp, SystemFiles_win.cpp). Errors are reported as the C
// library's error numbers on both, so that messages and codes read the same everywhere.
#pragma once

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/Descriptor.h"

namespace setup::engine {

// What tells two names of one file apart from names of two files.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Characters that end a folder in a native path.
extern const char kNativeSeparators[];

// Reads exactly size bytes at offset without moving anything another reader relies on;
// false with error set (0 when the file ends first).
bool ReadAt(NativeFile file, std::uint64_t offset, void* buffer, std::size_t size, int& error);
// The file's size; 0 when it cannot be told.
std::uint64_t SizeOf(NativeFile file);

// Whether path names an existing folder (links followed, as the user named it).
bool IsFolder(const char* path);
// The archive opened for reading; an invalid one with error set when it cannot be.
std::unique_ptr<Descriptor> OpenArchiveFile(const char* path, int& error);
// The archive library reading the same open file, through a handle of its own (whose
// offset no one else moves) when ownOffset; keeper holds what must outlive the library's
// handle. Null with zipError (and systemError) set when it cannot be opened.
zip_t* OpenArchiveLibrary(NativeFile file, bool ownOffset, std::unique_ptr<Descriptor>& keeper,
                          int& zipError, int& systemError);

// The identity of the file at path, links followed; of name in an open folder, a link
// itself and not what it leads to; of an open folder.
std::optional<FileIdentity> IdentityOfPath(const std::string& path);
std::optional<FileIdentity> IdentityBelow(NativeFile folder, const std::string& name);
std::optional<FileIdentity> IdentityOf(NativeFile file);

}  // namespace setup::engine
