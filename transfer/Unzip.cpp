#include "transfer/Unzip.h"

#include "platform/base/Exception.h"
#include "platform/base/SysUtils.h"
#include "platform/base/Translate.h"

namespace setup {

void Unzip(TZipMaster& zip, const FileSystem& files, std::string_view archivePath) {
  zip.SetExtrBaseDir(ExtractFilePath(archivePath));
  zip.SetZipFileName(std::string(archivePath));
  zip.Extract();
  if (zip.FullErrCode() != 0)
    throw Exception(_("Unzip Error:") + Format("%d: %s", zip.FullErrCode(), zip.ErrMessage()));
  // An archive another program holds stays behind; the extraction itself succeeded.
  files.DeleteFile(archivePath);
}

}  // namespace setup
