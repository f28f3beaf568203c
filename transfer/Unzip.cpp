/*
 * Extracts an archive into its own folder through the zip component and logs the result, then
 * raises on any nonzero full error code. The archive is deleted only after a clean extraction. The
 * log line is written before the check, so a failed extraction is recorded too.
 */
#include "transfer/Unzip.h"

#include "platform/base/Exception.h"
#include "platform/base/SysUtils.h"
#include "platform/base/Translate.h"
#include "platform/log/SetupLog.h"
#include "transfer/WebPageHint.h"

namespace setup {
namespace {

void LogExtraction(const TZipMaster& zip, const FileSystem& files, std::string_view archivePath) {
  std::error_code error;
  const auto native = files.ToNative(archivePath);
  // A path with no native form, or a size that cannot be read, shows as "?" in the log; the
  // error_code overload keeps file_size from throwing.
  const auto bytes = native ? std::filesystem::file_size(*native, error) : 0;
  LogEvent("Extracted " + std::string(archivePath) + " (" + std::to_string(zip.Count()) +
           " entries, " + (native && !error ? std::to_string(bytes) : std::string("?")) +
           " bytes) into " + zip.ExtrBaseDir() + ": code " + std::to_string(zip.FullErrCode()) +
           (zip.FullErrCode() != 0 ? ", " + zip.ErrMessage() : std::string()));
}

}  // namespace

void Unzip(TZipMaster& zip, const FileSystem& files, std::string_view archivePath) {
  zip.SetExtrBaseDir(ExtractFilePath(archivePath));
  zip.SetZipFileName(std::string(archivePath));
  zip.Extract();
  LogExtraction(zip, files, archivePath);
  if (zip.FullErrCode() != 0)
    throw Exception(_("Unzip Error:") + Format("%d: %s", zip.FullErrCode(), zip.ErrMessage()) +
                    WebPageHint(files, archivePath));
  // An archive another program holds stays behind; the extraction itself succeeded.
  files.DeleteFile(archivePath);
}

}  // namespace setup
