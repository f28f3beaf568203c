// Connecting against listeners whose queue is full (the stack drops further attempts, as
// a host that drops them does): each address gives up after the connect limit, and the
// next address, of the other family first, is tried meanwhile; one that refuses lets
// the next start at once.
#include <gtest/gtest.h>

#include <vector>

#include "platform/http/IdHTTP.h"
#include "platform/http/StallGuard.h"
#include "platform/http/TimedSocket.h"
#include "support/FullListener.h"
#include "support/LoopbackListener.h"
#include "unit/http/DownloadFixture.h"
#include "unit/http/ScriptedServer.h"

namespace setup::test {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;

tcp::endpoint Loopback(bool ipv6, int port) {
  const auto address = ipv6 ? net::ip::address(net::ip::address_v6::loopback())
                            : net::ip::address(net::ip::address_v4::loopback());
  return {address, static_cast<unsigned short>(port)};
}

// Connects over endpoints, each address allowed far longer than the test runs; the
// peer reached, or none with the failure. Racing reaches the live address while the
// dead ones are still pending, well within the time one address may take by default:
// the connection must be made by half of it, or the wait fails as stalled. A loaded
// machine needs a small part of that; trying the addresses one after the other needs
// all of it.
tcp::endpoint Reached(const std::vector<tcp::endpoint>& endpoints, std::string& failure) {
  net::io_context io;
  tcp::socket socket(io);
  const std::function<void()> tick;
  TimedSocket timed(socket, tick, 20);
  timed.SetConnectTimeout(600000);
  StallGuard guard;
  guard.Deadline(StallGuard::Clock::now() +
                 std::chrono::milliseconds(TIdHTTP().ConnectTimeout / 2));
  timed.SetGuard(&guard);
  failure = timed.Connect(endpoints).message();
  boost::system::error_code ec;
  return socket.remote_endpoint(ec);
}

TEST(Connect, AnAddressThatNeverAnswersGivesWayToTheNext) {
  FullListener deadV6(true), deadV4(false);
  ScriptedServer live({{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}});
  ASSERT_TRUE(deadV4.Full());
  const tcp::endpoint liveV4 = Loopback(false, live.Port());
  const tcp::endpoint v6 = Loopback(true, deadV6.Port());
  const tcp::endpoint v4 = Loopback(false, deadV4.Port());
  struct Case {
    const char* what;
    std::vector<tcp::endpoint> endpoints;
    bool needsV6;
  };
  const Case cases[] = {
      {"a dead IPv6 address before a live IPv4 one", {v6, liveV4}, true},
      {"two dead IPv6 addresses before a live IPv4 one", {v6, v6, liveV4}, true},
      {"a dead IPv4 address before a live one", {v4, liveV4}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsV6 && !deadV6.Full()) continue;  // no IPv6 loopback on this machine
    std::string failure;
    EXPECT_EQ(Reached(c.endpoints, failure), liveV4) << failure;
  }
}

// Behind an address that is still pending, each refusal starts the next address at once
// rather than after the delay between attempts: eighty of them, a delay each, would
// take twenty seconds.
TEST(Connect, ARefusedAddressStartsTheNextAtOnce) {
  FullListener dead(false);
  ASSERT_TRUE(dead.Full());
  ScriptedServer live({{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}});
  const tcp::endpoint liveV4 = Loopback(false, live.Port());
  std::vector<tcp::endpoint> endpoints{Loopback(false, dead.Port())};
  endpoints.insert(endpoints.end(), 80, Loopback(false, RefusingPort()));
  endpoints.push_back(liveV4);
  std::string failure;
  EXPECT_EQ(Reached(endpoints, failure), liveV4) << failure;
}

class ConnectLimitTest : public DownloadTest {};

TEST_F(ConnectLimitTest, AListenerWhoseQueueIsFullFailsAtTheLimit) {
  FullListener dead(false);
  ASSERT_TRUE(dead.Full());
  http_.ConnectTimeout = 300;
  const std::string message =
      Download("http://127.0.0.1:" + std::to_string(dead.Port()) + "/catalogus/korvane/");
  EXPECT_EQ(message, "Socket Error # 10060\r\nConnection timed out.");
}

}  // namespace
}  // namespace setup::test
