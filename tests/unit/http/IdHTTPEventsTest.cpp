// The events a window and the setup log rely on: the client keeps calling while it
// waits for a silent server, and reports every exchange, good or bad.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/Exception.h"
#include "platform/http/IdHTTP.h"
#include "unit/http/ScriptedServer.h"

namespace setup::test {
namespace {

using After = ScriptedReply::After;

class StringStream : public TStream {
 public:
  void WriteBuffer(const void* data, std::size_t size) override {
    bytes.append(static_cast<const char*>(data), size);
  }
  std::string bytes;
};

TEST(IdHTTPEvents, WaitingIsRaisedWhileTheServerSendsNothing) {
  ScriptedServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", After::Stall}});
  TIdHTTP http;
  http.ReadTimeout = 2000;
  int waiting = 0;
  http.OnWaiting = [&](TIdHTTP&) { ++waiting; };
  std::vector<TIdHTTPExchange> exchanges;
  http.OnExchange = [&](TIdHTTP&, const TIdHTTPExchange& e) { exchanges.push_back(e); };
  StringStream body;
  EXPECT_THROW(http.Get(server.BaseUrl() + "main.zip", body), Exception);
  // Twenty intervals fit in the time limit; a loaded machine may lose half of them.
  EXPECT_GE(waiting, 10);
  ASSERT_EQ(exchanges.size(), 1U);
  EXPECT_EQ(exchanges[0].StatusLine, "HTTP/1.1 200 OK");
  EXPECT_EQ(exchanges[0].BodyBytes, 3);
  EXPECT_FALSE(exchanges[0].ReusedConnection);
  EXPECT_EQ(exchanges[0].Error, "The server stopped sending; the download was given up.");
}

// The limits at the values the window ships with, on a client nobody has tuned: a server
// that stops sending fails the transfer after a minute, neither sooner nor never.
TEST(IdHTTPEvents, AStalledAnswerFailsAfterTheShippedMinute) {
  using namespace std::chrono;
  ScriptedServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", After::Stall}});
  TIdHTTP http;
  const auto start = steady_clock::now();
  http.OnWaiting = [&](TIdHTTP&) {
    if (steady_clock::now() - start > 150s) throw std::runtime_error("no read time limit");
  };
  StringStream body;
  std::string message;
  try {
    http.Get(server.BaseUrl() + "main.zip", body);
  } catch (const std::exception& error) {
    message = error.what();
  }
  EXPECT_EQ(message, "The server stopped sending; the download was given up.");
  EXPECT_GE(steady_clock::now() - start, 59s);  // the wait is counted in whole milliseconds
}

TEST(IdHTTPEvents, EachExchangeIsReportedWithItsConnection) {
  ScriptedServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"},
                         {"HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone"}});
  TIdHTTP http;
  std::vector<TIdHTTPExchange> exchanges;
  http.OnExchange = [&](TIdHTTP&, const TIdHTTPExchange& e) { exchanges.push_back(e); };
  StringStream body;
  http.Get(server.BaseUrl() + "a", body);
  EXPECT_THROW(http.Get(server.BaseUrl() + "b", body), EIdHTTPProtocolException);
  ASSERT_EQ(exchanges.size(), 2U);
  EXPECT_EQ(exchanges[0].Url, server.BaseUrl() + "a");
  EXPECT_EQ(exchanges[0].StatusLine, "HTTP/1.1 200 OK");
  EXPECT_EQ(exchanges[0].BodyBytes, 2);
  EXPECT_FALSE(exchanges[0].ReusedConnection);
  EXPECT_EQ(exchanges[0].Error, "");
  EXPECT_EQ(exchanges[1].StatusLine, "HTTP/1.1 404 Not Found");
  EXPECT_EQ(exchanges[1].BodyBytes, 4);
  EXPECT_TRUE(exchanges[1].ReusedConnection);
  EXPECT_EQ(exchanges[1].Error, "HTTP/1.1 404 Not Found");
}

}  // namespace
}  // namespace setup::test
