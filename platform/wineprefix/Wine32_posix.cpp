/*
 * Finds the probe program beside the running executable, runs it under Wine, and writes what to
 * tell a user whose Wine cannot start it. WineRuns32BitPrograms counts only the probe's own exit
 * status as success, so a missing probe or wine, a failed start, a signal or a timeout all give
 * false. The os-release text goes through Words into Wine32Commands, which looks at ID and then
 * ID_LIKE; Missing32BitWineMessage adds those commands, or a general hint when none are known.
 */
#include "platform/wineprefix/Wine32_posix.h"

#include <vector>

#include "platform/base/Translate.h"
#include "platform/wineprefix/WinePrefixMaker_posix.h"

namespace fs = std::filesystem;

namespace setup {
namespace {

// The words of a KEY=value line of os-release, its quotes taken off.
std::vector<std::string> Words(std::string_view osRelease, std::string_view key) {
  // Every line is scanned and words is cleared at each match, so a key given twice yields the
  // words of its last line. Example: ID_LIKE="ubuntu debian" gives {"ubuntu", "debian"}.
  std::vector<std::string> words;
  while (!osRelease.empty()) {
    const std::size_t end = std::min(osRelease.find('\n'), osRelease.size());
    std::string_view line = osRelease.substr(0, end);
    // A last line without a newline has end == size; the whole rest is dropped and the loop ends.
    osRelease.remove_prefix(end == osRelease.size() ? end : end + 1);
    // The '=' check keeps the key ID from matching an ID_LIKE= line.
    if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != '=') continue;
    std::string value;
    for (const char c : line.substr(key.size() + 1))
      if (c != '"' && c != '\'') value += c;
    words.clear();
    for (std::size_t at = 0; at < value.size();) {
      const std::size_t blank = std::min(value.find(' ', at), value.size());
      // Runs of blanks give no empty words, since blank == at adds nothing.
      if (blank > at) words.push_back(value.substr(at, blank - at));
      at = blank + 1;
    }
  }
  return words;
}

}  // namespace

fs::path Wine32ProbeProgram() {
  std::error_code error;
  // On failure the empty path makes WineRuns32BitPrograms answer false at once.
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : self.parent_path() / "wine32-probe.exe";
}

bool WineRuns32BitPrograms(const fs::path& prefix, const fs::path& probe,
                           std::chrono::milliseconds limit) {
  std::error_code error;
  if (probe.empty() || !fs::is_regular_file(probe, error)) return false;
  const auto status = RunWine(prefix, {probe.string()}, limit);
  // A RunWine that gave no value never compares equal, so only a probe that ran and answered
  // counts.
  return status == kWine32ProbeAnswer;
}

std::string Wine32Commands(std::string_view osRelease) {
  std::vector<std::string> family = Words(osRelease, "ID");
  const std::vector<std::string> like = Words(osRelease, "ID_LIKE");
  // Either key naming debian or ubuntu is enough; ID=mint with ID_LIKE="ubuntu debian" gets the
  // apt commands.
  family.insert(family.end(), like.begin(), like.end());
  for (const auto& name : family)
    if (name == "debian" || name == "ubuntu")
      return "sudo dpkg --add-architecture i386 && sudo apt update && sudo apt install wine32:i386";
  return {};
}

std::string Missing32BitWineMessage(std::string_view osRelease) {
  std::string message =
      _(N_("The ordering program is a 32-bit Windows program, and Wine on this computer "
           "cannot start 32-bit programs."));
  const std::string commands = Wine32Commands(osRelease);
  if (commands.empty())
    return message + "\n\n" +
           _(N_("Install the 32-bit part of your distribution's Wine, then start the program "
                "again."));
  return message + "\n\n" + _(N_("Add it with these commands in a terminal:")) + "\n\n" + commands;
}

}  // namespace setup
