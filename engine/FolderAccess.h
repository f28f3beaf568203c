// The folder operations the folder walk is made of, one realisation per platform
// (FolderAccess_posix.cpp, FolderAccess_win.cpp). Names are UTF-8; errors are the C
// library's error numbers, ELOOP for a link or any other reparse point.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/Descriptor.h"

namespace setup::engine {

// The folder at a native path, a link to it followed as the user named it.
NativeFile OpenFolderPath(const std::string& path, int& error);
// The folder name in parent, never through a link: ELOOP when name is one. Held so that
// nobody can remove, rename or replace it while it is open.
NativeFile OpenFolderBelow(NativeFile parent, const std::string& name, int& error);
// Makes the folder name in parent: 0, EEXIST when something of that name is there, or
// why not.
int MakeFolderBelow(NativeFile parent, const std::string& name);
// Whether name exists in folder spelt exactly so; false where the file system does not
// tell spellings apart, so that the folder's listing decides.
bool HasExactName(NativeFile folder, const std::string& name);
// Calls each with every name in folder.
void ListNames(NativeFile folder, const std::function<void(const std::string&)>& each);
// Removes the file name in folder (a link itself, never what it leads to).
bool RemoveFileBelow(NativeFile folder, const std::string& name);

// This process, and whether the process of that number has ended.
long CurrentProcessId();
bool ProcessHasEnded(long id);

// On Windows: whether the walk refuses a folder whose attributes, as the system reports
// them, are these: a reparse point (junction, symbolic link, mount point) leads elsewhere.
bool IsReparsePoint(std::uint32_t attributes);

}  // namespace setup::engine
