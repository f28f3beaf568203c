// A Windows test program's line to the peer host, which its wrapper script started on
// the Linux side and named in SETUP_PEER_HOST (a port on 127.0.0.1). Each line holds at
// most one peer, which ends when the line closes.
#pragma once

#include <string>
#include <vector>

#include "support/LoopbackListener.h"

namespace setup::test {

class PeerLink {
 public:
  PeerLink();
  ~PeerLink();
  PeerLink(const PeerLink&) = delete;
  PeerLink& operator=(const PeerLink&) = delete;

  // The host's answer to request; empty when there is no host or it did not answer.
  std::vector<std::string> Ask(const std::vector<std::string>& request);
  // The first field of the answer as a number, 0 when there is none.
  int AskNumber(const std::vector<std::string>& request);

 private:
  PeerSocket socket_ = -1;
  std::string pending_;
};

// What keeps a peer running on Windows: its line to the peer host.
struct PeerRunner {
  PeerLink link;
};

}  // namespace setup::test
