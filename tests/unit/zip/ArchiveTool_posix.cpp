// The archive tools run here, in a temporary folder of their own.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "ArchiveTool.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace setup::test {

// Each run gets a fresh TempDir holding the files folder, archive.zip and the captured output. A
// child process runs the program inside the files folder, and the parent collects the archive and
// output once the child exits.
ToolResult RunArchiveTool(const ToolRun& run) {
  TempDir work;
  const fs::path folder = work / "files";
  const fs::path archive = work / "archive.zip";
  const fs::path output = work / "output";
  fs::create_directories(folder);
  for (const auto& [name, data] : run.files) {
    fs::create_directories((folder / name).parent_path());
    WriteFile(folder / name, data);
  }
  if (run.archive) WriteFile(archive, *run.archive);
  std::vector<std::string> argv = run.argv;
  for (auto& arg : argv)
    if (arg == "{archive}") arg = archive.string();
  // A python3 run names its script by file name only; the script is found in the source tree's
  // archives folder.
  if (argv.size() > 1 && argv[0] == "python3")
    argv[1] = (fs::path(SETUP_SOURCE_DIR) / "tests/unit/zip/archives" / argv[1]).string();
  std::vector<char*> args;
  // execvp takes a null-terminated array of char pointers, here pointing into the strings of argv.
  for (auto& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);

  ToolResult result;
  const pid_t pid = ::fork();
  if (pid < 0) return result;
  if (pid == 0) {
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Only stdout is captured; a child that cannot open it, redirect it, change folder or exec
    // exits with 127.
    if (out < 0 || ::dup2(out, 1) < 0 || ::chdir(folder.c_str()) != 0) ::_exit(127);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal reports -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (fs::exists(archive)) result.archive = ReadFile(archive);
  if (fs::exists(output)) result.output = ReadFile(output);
  return result;
}

}  // namespace setup::test
