// SHA-256 of files against sha256sum, and the check of a downloaded engine.
#include <gtest/gtest.h>

#include "ArchiveTool.h"
#include "EngineDigest.h"
#include "ZipFixture.h"
#include "platform/base/Exception.h"
#include "platform/base/NoCase.h"
#include "platform/digest/Sha256.h"
#include "support/TempDir.h"
#include "transfer/EngineCheck.h"

namespace fs = std::filesystem;

namespace setup::test {
namespace {

// sha256sum's verdict on the bytes.
std::string Sha256Sum(const std::string& data) {
  // Writes the bytes to a file named "data" and runs sha256sum on it, with no archive.
  const ToolResult run = RunArchiveTool({{"sha256sum", "data"}, {{"data", data}}, std::nullopt});
  // sha256sum prints the 64 hex digits before the file name; a failed run gives text that no
  // digest can equal.
  return run.status == 0 ? run.output.substr(0, 64) : "sha256sum failed";
}

using EngineCheckTest = ZipFixture;

TEST(Sha256Test, AgreesWithSha256sum) {
  TempDir tmp;
  // The long case is three 256 KiB blocks plus 5 bytes, so it does not end on a 256 KiB boundary.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"short", "abc"},
      {"several buffers", std::string(3 * 256 * 1024 + 5, 'z')},
  };
  for (const auto& [name, data] : cases) {
    SCOPED_TRACE(name);
    WriteFile(tmp / name, data);
    EXPECT_EQ(FileSha256Hex(tmp / name, name), Sha256Sum(data));
  }
}

TEST_F(EngineCheckTest, TheDigestOfThisBuildIsThatOfItsEngine) {
  // The digest built into this build must match the engine file it is built with.
  EXPECT_EQ(build::kEngineDigest, FileSha256Hex(SETUP_ENGINE_FILE, "engine"));
}

TEST_F(EngineCheckTest, OnlyTheExpectedEnginePasses) {
  WriteFile(Native("DelZip179.dll"), "abc");
  // abc is the SHA-256 of the three bytes just written, in lower case.
  const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  const std::string upper = AsciiUpperText(abc);
  const std::string differs = "De gedownloade uitpakmodule is niet de verwachte.";
  struct Case {
    const char* path;
    std::string digest;
    std::string message;  // "" when it passes
  };
  // Upper-case digits and a path in a different case still pass. One changed digit, 63 digits or
  // no digits all give the same refusal, and a missing file gives a read error instead.
  const Case cases[] = {
      {"C:\\KORVANEMAIN\\DelZip179.dll", abc, ""},
      {"C:\\korvanemain\\delzip179.DLL", upper, ""},
      {"C:\\KORVANEMAIN\\DelZip179.dll", std::string("0").append(abc, 1), differs},
      {"C:\\KORVANEMAIN\\DelZip179.dll", abc.substr(0, 63), differs},
      {"C:\\KORVANEMAIN\\DelZip179.dll", "", differs},
      {"C:\\KORVANEMAIN\\missing.dll", abc, "Cannot read file C:\\KORVANEMAIN\\missing.dll"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path).append(" ").append(c.digest));
    try {
      VerifyEngine(files_, c.path, c.digest);
      // Reached only when VerifyEngine did not throw, so a case that should have been refused
      // fails here.
      EXPECT_EQ(c.message, "");
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message(), c.message);
    }
  }
}

}  // namespace
}  // namespace setup::test
