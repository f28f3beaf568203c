// Windows' own stack refuses a connection to a full queue at once; the peer host holds
// the listener on the Linux side, where it stays silent, for as long as the line is open.
#include "support/FullListener.h"

#include "support/PeerLink.h"

namespace setup::test {

struct FullListener::Held {
  PeerLink link;
};

FullListener::FullListener(bool ipv6) : held_(std::make_unique<Held>()) {
  port_ = held_->link.AskNumber({"full-listener", ipv6 ? "6" : "4"});
}

FullListener::~FullListener() = default;

}  // namespace setup::test
