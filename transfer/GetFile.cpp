#include "transfer/GetFile.h"

#include <string>

#include "platform/base/Exception.h"
#include "platform/base/SysUtils.h"
#include "platform/base/Translate.h"
#include "platform/files/FileStream.h"

namespace setup {

void GetFile(TIdHTTP& http, const FileSystem& files, std::string_view baseUrl,
             std::string_view serverName, std::string_view localPath) {
  TFileStream stream(files, localPath, TFileStream::Mode::fmCreate);
  http.Request.UserAgent = std::string(kDownloadUserAgent);
  const std::string url = std::string(baseUrl) + std::string(serverName);
  try {
    http.Get(url, stream);
  } catch (const EDiskFull&) {
    // A file that could not be whole would only hold the drive's last space.
    stream.Discard();
    throw;
  } catch (const EAbort&) {
    // Cancelled: what arrived so far is no file.
    stream.Discard();
    throw;
  } catch (const EIdContentCoding&) {
    // Encoded bytes under the file's name would pass for the file.
    stream.Discard();
    throw;
  }
  // Get refuses everything outside 2xx; a 2xx other than 200 (204, 206) did not bring
  // the whole file.
  if (http.ResponseCode() != 200) {
    throw Exception(_(N_("HTTP Error:")) +
                    Format("%d: %s", http.ResponseCode(), http.ResponseText()));
  }
}

}  // namespace setup
