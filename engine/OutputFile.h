// One extracted file on its way to disk: written under a temporary name beside its
// destination and renamed over it only when complete, so that a failed entry leaves the
// file it would have replaced as it was, and an existing link is replaced, not followed.
// A replaced file keeps its permissions; a read-only one is not replaced.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>

namespace setup::engine {

class OutputFile {
 public:
  // Each returns 0 or the system's error number. folder: an open folder, which must stay
  // open until the file is committed or gone. Create refuses a read-only destination
  // with EACCES and sets readOnly.
  int Create(int folder, const std::string& name, bool& readOnly);
  int Write(const char* data, std::size_t size);
  int Commit(std::time_t modified);

  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

 private:
  int folder_ = -1;
  int fd_ = -1;
  std::string temporary_;
  std::string destination_;
};

}  // namespace setup::engine
