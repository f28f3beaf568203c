/*
 * Linux side of peak-memory measurement: the work runs in a child process, and the peak is read
 * from /proc/self/status.
 */
#include <fstream>

#include "support/ChildProcess.h"
#include "unit/http/PeakMemory.h"

namespace setup::test {

std::string RunOnItsOwn(const std::function<std::string()>& work) {
  return TextFromChild(work);
}

void RestartPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

long PeakKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // stol skips the spaces after the tag and stops at the trailing kB unit.
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return -1;
}

}  // namespace setup::test
