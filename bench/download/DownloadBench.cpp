// Downloads one file with GetFile, as the installer does, for run.sh to time against
// curl: download-bench <base URL> <server name> <folder to write into>.
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "platform/base/Exception.h"
#include "transfer/GetFile.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: download-bench <base URL> <server name> <folder>\n";
    return 2;
  }
  // The folder is drive C: of a prefix of its own, so the Windows path stays simple.
  const std::filesystem::path prefix = argv[3];
  std::filesystem::create_directories(prefix / "drive_c");
  std::filesystem::create_directories(prefix / "dosdevices");
  std::error_code exists;
  std::filesystem::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:", exists);
  setup::FileSystem files(prefix);
  setup::TIdHTTP http;
  try {
    setup::GetFile(http, files, argv[1], argv[2], std::string("C:\\") + argv[2]);
  } catch (const setup::Exception& error) {
    std::cerr << error.Message() << '\n';
    return 1;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak_rss_kib %ld\n", usage.ru_maxrss);
  return 0;
}
