// The fixture of the zip component's tests: stand-in engines (ScriptEngine.cpp) read the
// "archive" as the script of their reports.
#pragma once

#include <filesystem>
#include <string>

#include "ZipFixture.h"
#include "platform/base/Exception.h"
#include "transfer/Unzip.h"

namespace setup::test {

class ZipMasterTest : public ZipFixture {
 protected:
  // Installs a stand-in engine of the given version and writes its script as the archive.
  void Script(int version, const std::string& script) {
    TrustEngine(std::filesystem::path(SCRIPT_ENGINE_DIR) / ("v" + std::to_string(version)) /
                "DelZip179.dll");
    WriteFile(Native("main.zip"), script);
  }
  std::string Run() {
    try {
      Unzip(zip_, files_, "C:\\KORVANEMAIN\\main.zip");
      return "";
    } catch (const Exception& error) {
      return error.Message();
    }
  }
};

}  // namespace setup::test
