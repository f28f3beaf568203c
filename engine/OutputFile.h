// One extracted file on its way to disk: written under a temporary name beside its
// destination and renamed over it only when complete, so that a failed entry leaves the
// file it would have replaced as it was, and an existing link is replaced, not followed.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>

namespace setup::engine {

class OutputFile {
 public:
  // Each returns 0 or the system's error number.
  int Create(const std::string& folder, const std::string& name);
  int Write(const char* data, std::size_t size);
  int Commit(std::time_t modified);

  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

 private:
  int fd_ = -1;
  std::string temporary_;
  std::string destination_;
};

}  // namespace setup::engine
