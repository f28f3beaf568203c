// The Linux-side tools that make and check archives for the tests: Info-ZIP zip and unzip,
// sha256sum and the archive scripts of this folder (archives/). Each run gets a fresh
// folder holding the given files; on Linux the tool runs here, under Wine it runs beside
// the test through the archive peer (tests/windows/archive-peer.py).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace setup::test {

struct ToolRun {
  // The program ("zip", "unzip", "sha256sum", or "python3" and a script's name) and its
  // arguments; "{archive}" stands for the path of the run's archive.
  std::vector<std::string> argv;
  // Written below the folder the program runs in (relative name, contents).
  std::vector<std::pair<std::string, std::string>> files;
  // The archive before the run, if any.
  std::optional<std::string> archive;
};

struct ToolResult {
  int status = -1;                     // the exit status; -1 when the tool did not run
  std::optional<std::string> archive;  // the archive after the run, if there is one
  std::string output;                  // what the tool printed
};

ToolResult RunArchiveTool(const ToolRun& run);

}  // namespace setup::test
