/*
 * Table tests for the Windows-style path helpers and for Format, each case setting one input
 * beside its expected output.
 */
#include <gtest/gtest.h>

#include "platform/base/SysUtils.h"

namespace setup {
namespace {

TEST(SysUtils, IncludeTrailingPathDelimiter) {
  // Only a backslash counts as a delimiter, so "a/" still gets one, and empty input becomes a lone
  // backslash.
  const std::pair<const char*, const char*> cases[] = {
      {"", "\\"}, {"C:\\A", "C:\\A\\"}, {"C:\\A\\", "C:\\A\\"}, {"C:", "C:\\"}, {"a/", "a/\\"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(IncludeTrailingPathDelimiter(in), out) << in;
}

TEST(SysUtils, ExtractFilePath) {
  // The path runs up to the later of the last backslash and the last colon, so "C:\\dir\\x:y"
  // keeps "x:".
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\KORVANEMAIN\\main.zip", "C:\\KORVANEMAIN\\"},
      {"C:PROG.EXE", "C:"},
      {"PROG.EXE", ""},
      {"C:\\A:B\\c", "C:\\A:B\\"},
      {"C:\\dir\\x:y", "C:\\dir\\x:"},
      {"", ""}};
  for (const auto& [in, out] : cases) EXPECT_EQ(ExtractFilePath(in), out) << in;
}

TEST(SysUtils, FormatFillsNumbersAndTexts) {
  EXPECT_EQ(Format("%d: %s", 206, "HTTP/1.1 206 Partial Content"),
            "206: HTTP/1.1 206 Partial Content");
  // Written as a sum so the value has type int, because 2147483648 alone does not fit an int.
  EXPECT_EQ(Format("%d: %s", -2147483647 - 1, "x"), "-2147483648: x");
  EXPECT_EQ(Format("Cannot create file %s", "C:\\a b\\%d.txt"),
            "Cannot create file C:\\a b\\%d.txt");
  EXPECT_EQ(Format("100%% %s", "done"), "100% done");
  // Text put in through %s is not scanned again, and a spec with no argument left stays as
  // written.
  EXPECT_EQ(Format("%s and %s", "one"), "one and %s");
  EXPECT_EQ(Format("trailing %"), "trailing %");
}

}  // namespace
}  // namespace setup
