// Makes sure the downloaded extraction engine is the one this build expects before
// anything loads it.
#pragma once

#include <string_view>

#include "platform/base/FileSystem.h"

namespace setup {

// Raises an Exception when the SHA-256 of the engine file (a Windows path text) differs
// from expectedDigestHex (hexadecimal, either case) or the file cannot be read; the
// message says so when the file is a web page.
void VerifyEngine(const FileSystem& files, std::string_view enginePath,
                  std::string_view expectedDigestHex);

}  // namespace setup
