#include "platform/http/IdHTTP.h"

// Asio's scheduler trips GCC's flow-based null check once inlined here; the pointer
// it follows is set whenever that code runs.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#pragma GCC diagnostic pop
#include <exception>
#include <sstream>

#include "platform/base/Exception.h"
#include "platform/base/SysUtils.h"
#include "platform/base/Translate.h"
#include "platform/http/CookieJar.h"
#include "platform/http/HttpUrl.h"
#include "platform/http/SocketError.h"
#include "platform/http/StatusLine.h"
#include "platform/http/TimedReadStream.h"

namespace setup {
namespace {

namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using boost::system::error_code;
using Parser = http::response_parser<http::buffer_body>;

// The piece of body handed to the stream at a time: large enough to keep system calls
// few on a fast link; with the receive buffer it bounds the memory a download takes,
// whatever the size of the file.
constexpr std::size_t kBodyPiece = 256 * 1024;
// Beast reads at most 64 KiB at a time; the buffer lets it.
constexpr std::size_t kReceiveBuffer = 64 * 1024;
// A status line longer than this is no answer of an HTTP server.
constexpr std::size_t kMaxStatusLine = 8192;

[[noreturn]] void RaiseClosedGracefully() {
  throw EIdConnClosedGracefully(_(N_("Connection Closed Gracefully.")));
}

bool IsClosedByPeer(const error_code& ec) {
  return ec == net::error::eof || ec == http::error::end_of_stream ||
         ec == http::error::partial_message;
}

// What a failed read of an answer means to the user: an orderly close while the
// answer was incomplete, a socket failure, or an answer the client cannot take.
[[noreturn]] void RaiseReadError(const error_code& ec, const std::string& statusLine, int code) {
  if (IsClosedByPeer(ec)) RaiseClosedGracefully();
  if (ec.category() == http::make_error_code(http::error::bad_version).category()) {
    throw EIdHTTPProtocolException(statusLine, code);
  }
  RaiseSocketError(ec);
}

std::string RequestBytes(const HttpUrl& url, bool viaProxy, const TIdHTTPRequest& settings,
                         const std::string& cookies) {
  http::request<http::empty_body> request{http::verb::get, viaProxy ? url.AbsoluteForm() : url.path,
                                          11};
  request.set(http::field::host, url.HostHeader());
  if (!settings.Accept.empty()) request.set(http::field::accept, settings.Accept);
  request.set(http::field::accept_encoding, "identity");
  if (!settings.UserAgent.empty()) request.set(http::field::user_agent, settings.UserAgent);
  if (!cookies.empty()) request.set(http::field::cookie, cookies);
  std::ostringstream bytes;
  bytes << request;
  return bytes.str();
}

// Throws away the body of a refused answer as it is read.
class DiscardStream : public TStream {
 public:
  void WriteBuffer(const void*, std::size_t) override {}
};

}  // namespace

// The one connection the client keeps between requests, and what it read ahead.
class TIdHTTP::Connection {
 public:
  CookieJar cookies;
  // Called while a read waits for the server.
  std::function<void()> tick;

  // True when a connection to host:port is open and the peer has neither closed it
  // nor sent anything unasked since the last answer; any other connection is closed.
  bool Reusable(const std::string& host, int port) {
    if (!socket_.is_open()) return false;
    pollfd idle{socket_.native_handle(), POLLIN, 0};
    if (host == host_ && port == port_ && ::poll(&idle, 1, 0) == 0) return true;
    Close();
    return false;
  }

  void Open(const std::string& host, int port) {
    error_code ec;
    tcp::resolver resolver(io_);
    const auto endpoints = resolver.resolve(host, std::to_string(port), ec);
    if (!ec) net::connect(socket_, endpoints, ec);
    if (ec) {
      Close();
      RaiseSocketError(ec);
    }
    host_ = host;
    port_ = port;
  }

  // Beast reads no more at a time than the buffer has room for.
  Connection() { buffer_.reserve(kReceiveBuffer); }

  void Close() {
    error_code ignored;
    socket_.close(ignored);
    buffer_.clear();
  }

  error_code Send(const std::string& bytes) {
    error_code ec;
    net::write(socket_, net::buffer(bytes), ec);
    return ec;
  }

  // Reads until the buffer holds a whole status line and returns it without its line
  // end, exactly as the server sent it; Beast would hand back a normalised reason.
  error_code ReadStatusLine(int timeoutMs, std::string& line) {
    TimedReadStream stream(socket_, timeoutMs, TIdHTTP::kWaitingIntervalMs, tick);
    for (;;) {
      const auto* data = static_cast<const char*>(buffer_.data().data());
      const std::string_view received(data, buffer_.size());
      const std::size_t end = received.find('\n');
      if (end != std::string_view::npos) {
        line.assign(received.substr(0, end));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return {};
      }
      if (received.size() >= kMaxStatusLine) {
        line.assign(received);
        return http::error::bad_line_ending;
      }
      error_code ec;
      buffer_.commit(stream.read_some(buffer_.prepare(4096), ec));
      if (ec) return ec;
    }
  }

  bool ReceivedNothing() const { return buffer_.size() == 0; }

  error_code ReadHeader(Parser& parser, int timeoutMs) {
    TimedReadStream stream(socket_, timeoutMs, TIdHTTP::kWaitingIntervalMs, tick);
    error_code ec;
    http::read_header(stream, buffer_, parser, ec);
    return ec;
  }

  error_code ReadBody(Parser& parser, int timeoutMs) {
    TimedReadStream stream(socket_, timeoutMs, TIdHTTP::kWaitingIntervalMs, tick);
    error_code ec;
    http::read(stream, buffer_, parser, ec);
    if (ec == http::error::need_buffer) ec = {};
    return ec;
  }

 private:
  net::io_context io_;
  tcp::socket socket_{io_};
  beast::flat_buffer buffer_;
  std::string host_;
  int port_ = 0;
};

namespace {

// Reads the body of an answer whose header the parser holds into sink, raising the
// work events: one begin/end around a sized or close-delimited body, one per chunk of
// a chunked one.
class BodyTransfer {
 public:
  BodyTransfer(TIdHTTP& client, TStream& sink, std::int64_t& received)
      : client_(client), sink_(sink), piece_(kBodyPiece), received_(received) {}

  template <typename ReadBody, typename Fail>
  void Run(Parser& parser, ReadBody readBody, Fail fail) {
    if (parser.is_done()) return;
    if (parser.chunked()) {
      RunChunked(parser, readBody, fail);
      return;
    }
    client_.BeginWork(TWorkMode::wmRead,
                      static_cast<std::int64_t>(parser.content_length().value_or(0)));
    try {
      Pump(parser, readBody, fail);
    } catch (...) {
      client_.EndWork(TWorkMode::wmRead);
      throw;
    }
    client_.EndWork(TWorkMode::wmRead);
  }

 private:
  template <typename ReadBody, typename Fail>
  void RunChunked(Parser& parser, ReadBody readBody, Fail fail) {
    auto onHeader = [this](std::uint64_t size, beast::string_view, error_code&) {
      if (size == 0) return;  // the last chunk carries nothing
      client_.BeginWork(TWorkMode::wmRead, static_cast<std::int64_t>(size));
      chunkOpen_ = true;
    };
    auto onBody = [this](std::uint64_t remain, beast::string_view body,
                         error_code& ec) -> std::size_t {
      try {
        Deliver(body.data(), body.size());
        if (remain == body.size()) {
          chunkOpen_ = false;
          client_.EndWork(TWorkMode::wmRead);
        }
      } catch (...) {
        // Beast must not unwind through its parser; the error is raised once the read
        // has returned.
        failure_ = std::current_exception();
        ec = boost::system::errc::make_error_code(boost::system::errc::operation_canceled);
        return 0;
      }
      return body.size();
    };
    parser.on_chunk_header(onHeader);
    parser.on_chunk_body(onBody);
    try {
      Pump(parser, readBody, fail);
    } catch (...) {
      if (chunkOpen_) client_.EndWork(TWorkMode::wmRead);
      throw;
    }
  }

  template <typename ReadBody, typename Fail>
  void Pump(Parser& parser, ReadBody readBody, Fail fail) {
    auto& body = parser.get().body();
    while (!parser.is_done()) {
      body.data = piece_.data();
      body.size = piece_.size();
      body.more = true;
      const error_code ec = readBody(parser);
      if (failure_) std::rethrow_exception(failure_);
      // Bytes received before a failure belong in the stream before it is reported.
      Deliver(piece_.data(), piece_.size() - body.size);
      if (ec) fail(ec);
    }
  }

  void Deliver(const void* data, std::size_t size) {
    if (size == 0) return;
    received_ += static_cast<std::int64_t>(size);
    sink_.WriteBuffer(data, size);
    client_.DoWork(TWorkMode::wmRead, static_cast<std::int64_t>(size));
  }

  TIdHTTP& client_;
  TStream& sink_;
  std::vector<char> piece_;
  std::int64_t& received_;
  bool chunkOpen_ = false;
  std::exception_ptr failure_;
};

bool ClosesConnection(const Parser& parser) {
  if (!parser.keep_alive() || parser.need_eof()) return true;
  for (const auto& field : parser.get()) {
    if (!beast::iequals(field.name_string(), "Connection")) continue;
    std::string_view value(field.value().data(), field.value().size());
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
      value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    if (beast::iequals(value, "close")) return true;
  }
  return false;
}

// The text setting named by path in a client, const or not; null for other names.
template <typename Client>
auto* TextSettingOf(Client& client, std::string_view path) {
  decltype(&client.Request.Accept) setting = nullptr;
  if (path == "Request.Accept") setting = &client.Request.Accept;
  if (path == "Request.UserAgent") setting = &client.Request.UserAgent;
  if (path == "ProxyParams.ProxyServer") setting = &client.ProxyParams.ProxyServer;
  return setting;
}

bool Accepted(int code, const Parser& parser) {
  return code >= 200 && code <= 299 &&
         parser.get().find(http::field::location) == parser.get().end();
}

}  // namespace

TIdHTTP::TIdHTTP() : connection_(std::make_unique<Connection>()) {
  connection_->tick = [this] { Waiting(); };
}

TIdHTTP::~TIdHTTP() = default;

void TIdHTTP::Get(std::string_view urlText, TStream& stream) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  lastWaiting_ = start;
  TIdHTTPExchange exchange;
  exchange.Url = urlText;
  const auto report = [&] {
    exchange.StatusLine = responseText_;
    exchange.Milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    if (OnExchange) OnExchange(*this, exchange);
  };
  try {
    GetAnswer(urlText, stream, exchange);
  } catch (const std::exception& e) {
    exchange.Error = e.what();
    report();
    throw;
  }
  report();
}

void TIdHTTP::Waiting() {
  const auto now = std::chrono::steady_clock::now();
  if (now - lastWaiting_ < std::chrono::milliseconds(kWaitingIntervalMs)) return;
  lastWaiting_ = now;
  if (OnWaiting) OnWaiting(*this);
}

void TIdHTTP::GetAnswer(std::string_view urlText, TStream& stream, TIdHTTPExchange& exchange) {
  responseCode_ = -1;
  responseText_.clear();
  const auto url = ParseHttpUrl(urlText);
  if (!url) throw EIdException(Format(_(N_("Invalid URL: %s")), urlText));
  const bool viaProxy = !ProxyParams.ProxyServer.empty();
  const std::string host = viaProxy ? ProxyParams.ProxyServer : url->host;
  const int port = viaProxy ? ProxyParams.ProxyPort : url->port;
  const std::string request =
      RequestBytes(*url, viaProxy, Request, connection_->cookies.CookieHeader(url->host));
  Connection& connection = *connection_;

  // A kept connection may have been dropped by the server just as this request went
  // out; then the request is sent once more on a fresh connection, as nothing of it
  // can have been acted upon.
  std::string line;
  for (bool firstTry = true;; firstTry = false) {
    const bool reused = connection.Reusable(host, port);
    exchange.ReusedConnection = reused;
    if (!reused) connection.Open(host, port);
    error_code ec = connection.Send(request);
    if (!ec) ec = connection.ReadStatusLine(ReadTimeout, line);
    if (!ec) break;
    const bool dropped = (ec == net::error::eof || ec == net::error::connection_reset ||
                          ec == net::error::broken_pipe) &&
                         connection.ReceivedNothing();
    connection.Close();
    if (reused && firstTry && dropped) continue;
    RaiseReadError(ec, line, -1);
  }

  for (;;) {
    responseText_ = line;
    responseCode_ = ResponseCodeOf(line);
    if (responseCode_ < 0) {
      connection.Close();
      throw EIdHTTPProtocolException(responseText_, responseCode_);
    }
    Parser parser;
    parser.body_limit(boost::none);
    if (const error_code ec = connection.ReadHeader(parser, ReadTimeout)) {
      connection.Close();
      RaiseReadError(ec, responseText_, responseCode_);
    }
    for (const auto& field : parser.get()) {
      if (beast::iequals(field.name_string(), "Set-Cookie") ||
          beast::iequals(field.name_string(), "Set-Cookie2")) {
        connection.cookies.Store(url->host,
                                 std::string_view(field.value().data(), field.value().size()));
      }
    }
    if (responseCode_ == 100) {
      if (const error_code ec = connection.ReadStatusLine(ReadTimeout, line)) {
        connection.Close();
        RaiseReadError(ec, line, -1);
      }
      continue;
    }

    const bool accepted = Accepted(responseCode_, parser);
    DiscardStream discard;
    BodyTransfer transfer(*this, accepted ? stream : discard, exchange.BodyBytes);
    try {
      transfer.Run(
          parser, [&](Parser& p) { return connection.ReadBody(p, ReadTimeout); },
          [&](const error_code& ec) { RaiseReadError(ec, responseText_, responseCode_); });
    } catch (...) {
      connection.Close();
      throw;
    }
    if (ClosesConnection(parser)) connection.Close();
    if (!accepted) throw EIdHTTPProtocolException(responseText_, responseCode_);
    return;
  }
}

void TIdHTTP::BeginWork(TWorkMode mode, std::int64_t countMax) {
  WorkLevel& work = work_[static_cast<int>(mode)];
  if (++work.level > 1) return;
  work.count = 0;
  if (OnWorkBegin) OnWorkBegin(*this, mode, countMax);
}

void TIdHTTP::DoWork(TWorkMode mode, std::int64_t count) {
  WorkLevel& work = work_[static_cast<int>(mode)];
  if (work.level == 0) return;
  work.count += count;
  if (OnWork) OnWork(*this, mode, work.count);
}

void TIdHTTP::EndWork(TWorkMode mode) {
  WorkLevel& work = work_[static_cast<int>(mode)];
  if (work.level == 0) return;
  if (--work.level == 0 && OnWorkEnd) OnWorkEnd(*this, mode);
}

std::vector<std::string> TIdHTTP::TextSettingPaths() {
  return {"Request.Accept", "Request.UserAgent", "ProxyParams.ProxyServer"};
}

std::string TIdHTTP::GetTextSetting(std::string_view path) const {
  const std::string* setting = TextSettingOf(*this, path);
  return setting ? *setting : std::string();
}

bool TIdHTTP::SetTextSetting(std::string_view path, std::string value) {
  std::string* setting = TextSettingOf(*this, path);
  if (!setting) return false;
  *setting = std::move(value);
  return true;
}

}  // namespace setup
