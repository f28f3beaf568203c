// SHA-256 of files against sha256sum, and the check of a downloaded engine.
#include <gtest/gtest.h>

#include <cstdio>

#include "EngineDigest.h"
#include "platform/base/Exception.h"
#include "platform/base/NoCase.h"
#include "platform/digest/Sha256.h"
#include "support/TempDir.h"
#include "transfer/EngineCheck.h"

namespace fs = std::filesystem;

namespace setup::test {
namespace {

std::string Sha256Sum(const fs::path& file) {
  const std::string command = "sha256sum '" + file.string() + "'";
  std::FILE* pipe = popen(command.c_str(), "r");
  char hex[65] = {};
  if (!pipe || std::fread(hex, 1, 64, pipe) != 64) hex[0] = '\0';
  if (pipe) pclose(pipe);
  return hex;
}

TEST(Sha256Test, AgreesWithSha256sum) {
  TempDir tmp;
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"short", "abc"},
      {"several buffers", std::string(3 * 256 * 1024 + 5, 'z')},
  };
  for (const auto& [name, data] : cases) {
    SCOPED_TRACE(name);
    WriteFile(tmp / name, data);
    EXPECT_EQ(FileSha256Hex(tmp / name, name), Sha256Sum(tmp / name));
  }
}

TEST(EngineCheckTest, TheDigestOfThisBuildIsThatOfItsEngine) {
  EXPECT_EQ(build::kEngineDigest, FileSha256Hex(SETUP_ENGINE_FILE, "engine"));
}

TEST(EngineCheckTest, OnlyTheExpectedEnginePasses) {
  TempDir prefix;
  MakePrefix(prefix.Path());
  fs::create_directories(prefix / "drive_c" / "KORVANEMAIN");
  WriteFile(prefix / "drive_c" / "KORVANEMAIN" / "DelZip179.dll", "abc");
  const FileSystem files(prefix.Path());
  const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  const std::string upper = AsciiUpperText(abc);
  const std::string differs = "De gedownloade uitpakmodule is niet de verwachte.";
  struct Case {
    const char* path;
    std::string digest;
    std::string message;  // "" when it passes
  };
  const Case cases[] = {
      {"C:\\KORVANEMAIN\\DelZip179.dll", abc, ""},
      {"C:\\korvanemain\\delzip179.DLL", upper, ""},
      {"C:\\KORVANEMAIN\\DelZip179.dll", "0" + abc.substr(1), differs},
      {"C:\\KORVANEMAIN\\DelZip179.dll", abc.substr(0, 63), differs},
      {"C:\\KORVANEMAIN\\DelZip179.dll", "", differs},
      {"C:\\KORVANEMAIN\\missing.dll", abc, "Cannot read file C:\\KORVANEMAIN\\missing.dll"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + (" " + c.digest));
    try {
      VerifyEngine(files, c.path, c.digest);
      EXPECT_EQ(c.message, "");
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message(), c.message);
    }
  }
}

}  // namespace
}  // namespace setup::test
