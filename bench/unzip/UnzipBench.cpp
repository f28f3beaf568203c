// Runs Unzip once over an archive on a Wine-style prefix, with the wizard's settings of
// the zip component, for the benchmark script to time against Info-ZIP unzip.
#include <cstdio>
#include <exception>

#include "platform/base/Exception.h"
#include "platform/base/FileSystem.h"
#include "platform/zip/ZipMaster.h"
#include "transfer/Unzip.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s PREFIX ENGINE-FOLDER ARCHIVE PASSWORD ENGINE-SHA256\n",
                 argv[0]);
    return 2;
  }
  const setup::FileSystem files(argv[1]);
  setup::TZipMaster zip(files);
  zip.SetDLLDirectory(argv[2]);
  zip.SetEngineDigest(argv[5]);
  zip.SetExtrOptions(
      {setup::TZipMaster::ExtrOpt::ExtrDirNames, setup::TZipMaster::ExtrOpt::ExtrOverWrite});
  zip.SetUnattended(true);
  zip.SetPassword(argv[4]);
  zip.SetPasswordReqCount(1);
  try {
    setup::Unzip(zip, files, argv[3]);
  } catch (const setup::Exception& error) {
    std::fprintf(stderr, "%s\n", error.Message().c_str());
    return 1;
  }
  return 0;
}
