// The peak memory of a piece of work, seen on its own: what the test process held
// before is not the work's.
#pragma once

#include <functional>
#include <string>

namespace setup::test {

// Runs work where its peak memory can be told apart from the caller's: in a child
// process on POSIX, in this process on Windows (where CTest runs each case in a process
// of its own). Returns what work returned.
std::string RunOnItsOwn(const std::function<std::string()>& work);

// Starts counting the peak from here, where the system allows it.
void RestartPeak();
// The highest resident memory of this process so far, in KiB.
long PeakKiB();

}  // namespace setup::test
