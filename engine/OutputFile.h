// One extracted file on its way to disk: written under a temporary name beside its
// destination and renamed over it only when complete, so that a failed entry leaves the
// file it would have replaced as it was, and an existing link is replaced, not followed.
// A replaced file keeps its permissions; a read-only one is not replaced. One realisation
// per platform (OutputFile_posix.cpp, OutputFile_win.cpp).
#pragma once

#include <cstddef>
#include <ctime>
#include <string>

#include "engine/Descriptor.h"

namespace setup::engine {

class OutputFile {
 public:
  // Each returns 0 or the system's error number. folder: an open folder, which must stay
  // open until the file is committed or gone. Create refuses a read-only destination
  // with EACCES and sets readOnly; replaces says whether a file of that name may be there
  // at all. On Windows, where each name asked for costs a search of the folder, a name
  // known to be new is not asked for. On Linux the question costs nothing and is always
  // asked.
  int Create(NativeFile folder, const std::string& name, bool replaces, bool& readOnly);
  int Write(const char* data, std::size_t size);
  int Commit(std::time_t modified);

  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

 private:
  NativeFile folder_ = kNoFile;
  NativeFile fd_ = kNoFile;
  std::string temporary_;
  std::string destination_;
};

}  // namespace setup::engine
