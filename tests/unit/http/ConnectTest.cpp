// Connecting against listeners whose queue is full (the stack drops further attempts, as
// a host that drops them does): each address gives up after the connect limit, and the
// next address, of the other family first, is tried meanwhile.
#include <gtest/gtest.h>

#include <vector>

#include "platform/http/TimedSocket.h"
#include "support/FullListener.h"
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
    net::io_context io;
    tcp::socket socket(io);
    const std::function<void()> tick;
    TimedSocket timed(socket, tick, 20);
    // Long enough that only trying the next address meanwhile gets through within the
    // test's own time limit.
    timed.SetConnectTimeout(600000);
    EXPECT_FALSE(timed.Connect(c.endpoints));
    boost::system::error_code ec;
    EXPECT_EQ(socket.remote_endpoint(ec), liveV4);
  }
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
