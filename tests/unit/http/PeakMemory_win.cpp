#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include "unit/http/PeakMemory.h"

namespace setup::test {

std::string RunOnItsOwn(const std::function<std::string()>& work) {
  return work();
}

// Windows keeps the peak working set for the life of the process.
void RestartPeak() {}

long PeakKiB() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
  return static_cast<long>(counters.PeakWorkingSetSize / 1024);
}

}  // namespace setup::test
