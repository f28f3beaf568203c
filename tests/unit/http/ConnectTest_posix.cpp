// Connecting against listeners whose queue is full (the kernel drops further SYNs, as a
// host that drops them does): each address gives up after the connect limit, and the
// next address, of the other family first, is tried meanwhile; one that refuses lets
// the next start at once.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "platform/http/IdHTTP.h"
#include "platform/http/StallGuard.h"
#include "platform/http/TimedSocket.h"
#include "support/FixtureChecks.h"
#include "unit/http/DownloadFixture.h"
#include "unit/http/ScriptedServer.h"

namespace setup::test {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;

// A loopback listener that never accepts, with its queue filled: a new connection to
// it neither completes nor is refused.
class FullListener {
 public:
  explicit FullListener(bool v6) {
    fd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage address{};
    socklen_t length = 0;
    if (v6) {
      auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
      in6->sin6_family = AF_INET6;
      in6->sin6_addr = in6addr_loopback;
      length = sizeof *in6;
    } else {
      auto* in4 = reinterpret_cast<sockaddr_in*>(&address);
      in4->sin_family = AF_INET;
      in4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      length = sizeof *in4;
    }
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd_, 0) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    endpoint_ = v6 ? tcp::endpoint(net::ip::address_v6::loopback(),
                                   ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port))
                   : tcp::endpoint(net::ip::address_v4::loopback(),
                                   ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port));
    // Connections until one stays pending: from then on the queue takes no more.
    for (int i = 0; i < 16 && !full_; ++i) {
      const int client = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      ::connect(client, reinterpret_cast<sockaddr*>(&address), length);
      fillers_.push_back(client);
      pollfd wait{client, POLLOUT, 0};
      full_ = ::poll(&wait, 1, 200) == 0;
    }
  }
  ~FullListener() {
    for (const int fd : fillers_) ::close(fd);
    if (fd_ >= 0) ::close(fd_);
  }
  bool Full() const { return full_; }
  const tcp::endpoint& Endpoint() const { return endpoint_; }

 private:
  int fd_ = -1;
  bool full_ = false;
  tcp::endpoint endpoint_;
  std::vector<int> fillers_;
};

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
  const tcp::endpoint liveV4(net::ip::address_v4::loopback(),
                             static_cast<unsigned short>(live.Port()));
  struct Case {
    const char* what;
    std::vector<tcp::endpoint> endpoints;
    bool needsV6;
  };
  const Case cases[] = {
      {"a dead IPv6 address before a live IPv4 one", {deadV6.Endpoint(), liveV4}, true},
      {"two dead IPv6 addresses before a live IPv4 one",
       {deadV6.Endpoint(), deadV6.Endpoint(), liveV4},
       true},
      {"a dead IPv4 address before a live one", {deadV4.Endpoint(), liveV4}, false},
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
  const tcp::endpoint liveV4(net::ip::address_v4::loopback(),
                             static_cast<unsigned short>(live.Port()));
  const tcp::endpoint refusing(net::ip::address_v4::loopback(),
                               static_cast<unsigned short>(RefusingPort()));
  std::vector<tcp::endpoint> endpoints{dead.Endpoint()};
  endpoints.insert(endpoints.end(), 80, refusing);
  endpoints.push_back(liveV4);
  std::string failure;
  EXPECT_EQ(Reached(endpoints, failure), liveV4) << failure;
}

TEST(Connect, AListenerWhoseQueueIsFullFailsAtTheLimit) {
  FullListener dead(false);
  ASSERT_TRUE(dead.Full());
  TIdHTTP http;
  http.ConnectTimeout = 300;
  TempDir prefix;
  MakePrefix(prefix.Path());
  std::filesystem::create_directories(prefix.Path() / "drive_c" / "KORVANEMAIN");
  FileSystem files(prefix.Path());
  try {
    GetFile(http, files,
            "http://127.0.0.1:" + std::to_string(dead.Endpoint().port()) + "/catalogus/korvane/",
            "main.zip", "C:\\KORVANEMAIN\\main.zip");
    ADD_FAILURE() << "connected";
  } catch (const EIdSocketError& error) {
    EXPECT_EQ(error.Message(), "Socket Error # 10060\r\nConnection timed out.");
  }
}

}  // namespace
}  // namespace setup::test
