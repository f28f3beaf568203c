// A drive C: with an empty install folder, and a client whose reads give up quickly
// enough that a faulty test ends instead of hanging.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/Exception.h"
#include "platform/base/FileSystem.h"
#include "platform/http/IdHTTP.h"
#include "support/TempDir.h"
#include "transfer/GetFile.h"

namespace setup::test {

// A body kept in memory.
class StringSink : public TStream {
 public:
  void WriteBuffer(const void* data, std::size_t size) override {
    bytes.append(static_cast<const char*>(data), size);
  }
  std::string bytes;
};

// The drives of a download test, as FileSystem is made for them: on Linux a Wine-style
// prefix in prefix with drive C:, on Windows the system's own. Empties the install folder
// C:\KORVANEMAIN and returns it, native.
std::filesystem::path PrepareDownloadDrives(const std::filesystem::path& prefix);

class DownloadTest : public ::testing::Test {
 protected:
  DownloadTest() { http_.ReadTimeout = 10000; }

  // Downloads serverName below baseUrl into the local file; the message of the failure,
  // empty on success.
  std::string Download(const std::string& baseUrl, const char* serverName = "main.zip") {
    try {
      GetFile(http_, files_, baseUrl, serverName, kLocalPath);
      return "";
    } catch (const Exception& error) {
      return error.Message();
    }
  }

  const std::filesystem::path& InstallFolder() const { return install_; }
  std::filesystem::path LocalFile() const { return InstallFolder() / "main.zip"; }
  static constexpr const char* kLocalPath = "C:\\KORVANEMAIN\\main.zip";

  TempDir prefix_;
  std::filesystem::path install_ = PrepareDownloadDrives(prefix_.Path());
  FileSystem files_{prefix_.Path()};
  TIdHTTP http_;
};

}  // namespace setup::test
