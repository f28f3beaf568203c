// The Windows engine's time under Wine: one extraction with the wizard's settings of the
// zip component, the way Unzip runs it, for bench/unzip/run.sh --wine to time against
// Info-ZIP unzip on the same archives.
#include <cstdio>
#include <string>

#include "platform/base/FileSystem.h"
#include "platform/base/SysUtils.h"
#include "platform/zip/ZipMaster.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s ENGINE-FOLDER ARCHIVE PASSWORD ENGINE-SHA256\n", argv[0]);
    return 2;
  }
  const setup::FileSystem files{std::filesystem::path()};
  setup::TZipMaster zip(files);
  zip.SetDLLDirectory(argv[1]);
  zip.SetEngineDigest(argv[4]);
  zip.SetExtrOptions(
      {setup::TZipMaster::ExtrOpt::ExtrDirNames, setup::TZipMaster::ExtrOpt::ExtrOverWrite});
  zip.SetUnattended(true);
  zip.SetPassword(argv[3]);
  zip.SetPasswordReqCount(1);
  zip.SetExtrBaseDir(setup::ExtractFilePath(argv[2]));
  zip.SetZipFileName(argv[2]);
  zip.Extract();
  if (zip.FullErrCode() != 0) {
    std::fprintf(stderr, "Unzip Error:%d: %s\n", zip.FullErrCode(), zip.ErrMessage().c_str());
    return 1;
  }
  return 0;
}
