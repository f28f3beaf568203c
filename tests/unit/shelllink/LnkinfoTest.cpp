/*
 * Checks links written by TShellLink through ShellLinkObjectFactory on a test prefix against the
 * external lnkinfo tool, and skips the test when that tool is missing. The tool's text output is
 * searched for expected lines. The show command and hot key are checked against the raw header
 * bytes and DecodeLink instead.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/shelllink/ShellLinkObject.h"
#include "shelllink/ShellLink.h"
#include "support/ChildProcess.h"
#include "support/FixtureChecks.h"
#include "support/TempDir.h"
#include "unit/shelllink/Prefix.h"

namespace setup {
namespace {

// The standard output of a command.
std::string Output(const std::string& command) {
  // Runs the command through the shell with popen and gathers its output until fread returns 0. If
  // popen fails the text is empty, and the exit status is ignored.
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

TEST(Lnkinfo, ReadsTheDesktopShortcut) {
  SETUP_REQUIRE_PEER(test::HaveProgram("lnkinfo"), "lnkinfo (liblnk-utils)");
  test::Prefix prefix;
  ShellLinkObjectFactory factory(prefix.Files());
  TShellLink link(factory);
  link.SetDescription("KORVANE");
  link.SetProgramFile("C:\\KORVANEMAIN\\KORVANEMAIN.EXE");
  link.SetLinkFile("C:\\KORVANE.lnk");
  link.Write();
  // In the prefix, C: is the drive_c directory.
  const std::string file = (prefix.C() / "KORVANE.lnk").string();
  // The path is quoted in single quotes for the shell.
  const std::string info = Output("lnkinfo '" + file + "'");
  // lnkinfo pads its labels with tabs, so each expected line must match its spacing exactly.
  for (const char* line : {"Local path\t\t\t: C:\\KORVANEMAIN\\KORVANEMAIN.EXE\n",
                           "Working directory\t\t: C:\\KORVANEMAIN\\\n",
                           "Description\t\t\t: KORVANE\n", "Drive type\t\t\t: Fixed (3)\n",
                           "Shell folder name\t: My Computer\n", "Name\t\t\t: KORVANEMAIN.EXE\n"})
    EXPECT_NE(info.find(line), std::string::npos) << line << "\nin:\n" << info;
  // No arguments or icon were set, so lnkinfo must not report those strings.
  for (const char* absent :
       {"Contains a command line arguments string", "Contains an icon location string"})
    EXPECT_EQ(info.find(absent), std::string::npos) << absent;

  // This lnkinfo misreports the show command and hot key, so those come from the header
  // bytes and from our own reader.
  const std::string bytes = test::ReadFile(file);
  // The header must reach at least to offset 0x44 before the fields below are sliced out.
  ASSERT_GE(bytes.size(), 0x44u);
  // A show command of 1 as four little-endian bytes, then a hot key of 0 in two bytes.
  EXPECT_EQ(bytes.substr(0x3C, 4), std::string("\x01\0\0\0", 4));
  EXPECT_EQ(bytes.substr(0x40, 2), std::string("\0\0", 2));
  const auto back = DecodeLink(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->showCommand, 1u);
  EXPECT_EQ(back->hotKey, 0u);
}

TEST(Lnkinfo, ReadsTextsBeyondAscii) {
  SETUP_REQUIRE_PEER(test::HaveProgram("lnkinfo"), "lnkinfo (liblnk-utils)");
  test::Prefix prefix;
  ShellLinkObjectFactory factory(prefix.Files());
  TShellLink link(factory);
  link.SetDescription("Café €");
  link.SetArguments("--taal=Français");
  link.SetProgramFile("D:\\Données\\日本.EXE");
  link.SetLinkFile("D:\\K.lnk");
  link.Write();
  // LANG=C.UTF-8 has lnkinfo print non-ASCII text as UTF-8, so it can match the expected lines.
  const std::string info = Output("LANG=C.UTF-8 lnkinfo '" + (prefix.D() / "K.lnk").string() + "'");
  for (const char* line :
       {"Local path\t\t\t: D:\\Données\\日本.EXE\n", "Description\t\t\t: Café €\n",
        "Command line arguments\t\t: --taal=Français\n"})
    EXPECT_NE(info.find(line), std::string::npos) << line << "\nin:\n" << info;
}

}  // namespace
}  // namespace setup
