// What keeps a peer running on Linux: a folder of its own and its process.
#pragma once

#include <memory>

#include "support/ChildProcess.h"
#include "support/Peers.h"
#include "support/TempDir.h"

namespace setup::test {

struct PeerRunner {
  TempDir dir;
  std::unique_ptr<ChildProcess> process;
};

}  // namespace setup::test
