/*
 * Checks a downloaded engine file against an expected SHA-256 digest. The Windows path is mapped
 * to a native one and hashed, and the result is compared with the expected digest. The outcome is
 * logged, and a mismatch raises an Exception that carries the web-page hint.
 */
#include "transfer/EngineCheck.h"

#include "platform/base/Exception.h"
#include "platform/base/NoCase.h"
#include "platform/base/SysUtils.h"
#include "platform/base/Translate.h"
#include "platform/digest/Sha256.h"
#include "platform/log/SetupLog.h"
#include "transfer/WebPageHint.h"

namespace setup {

void VerifyEngine(const FileSystem& files, std::string_view enginePath,
                  std::string_view expectedDigestHex) {
  const std::string shown(enginePath);
  const auto native = files.ToNative(enginePath);
  if (!native) throw Exception(Format(_("Cannot read file %s"), shown));
  const std::string actual = FileSha256Hex(*native, shown);
  // Case is ignored, so an expected digest written in upper or lower case matches either way.
  const bool same = EqualsNoCase(actual, expectedDigestHex);
  LogEvent("Engine check of " + shown + ": expected " + std::string(expectedDigestHex) +
           ", found " + actual + (same ? ", accepted" : ", refused"));
  if (!same) {
    throw Exception(_("De gedownloade uitpakmodule is niet de verwachte.") +
                    WebPageHint(files, enginePath));
  }
}

}  // namespace setup
