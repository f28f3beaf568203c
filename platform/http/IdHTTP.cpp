#include "platform/http/IdHTTP.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <boost/beast/http.hpp>
#pragma GCC diagnostic pop
#include <exception>
#include <optional>
#include <sstream>

#include "platform/base/Exception.h"
#include "platform/base/SysUtils.h"
#include "platform/base/Translate.h"
#include "platform/http/AnswerErrors.h"
#include "platform/http/CookieJar.h"
#include "platform/http/HttpConnection.h"
#include "platform/http/HttpUrl.h"
#include "platform/http/StallGuard.h"
#include "platform/http/StatusLine.h"
#include "platform/http/TextCase.h"

namespace setup {
namespace {

namespace beast = boost::beast;
namespace http = boost::beast::http;
using boost::system::error_code;
using Parser = HttpConnection::Parser;

// A server may announce that it is working on the request a few times; more interim
// answers than this are no answer at all.
constexpr int kMaxInterimAnswers = 16;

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

std::string TunnelRequestBytes(const std::string& authority) {
  return "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n\r\n";
}

// Throws away the body of a refused answer as it is read.
class DiscardStream : public TStream {
 public:
  void WriteBuffer(const void*, std::size_t) override {}
};

// Reads the body of an answer whose header the parser holds into sink, raising the
// work events: one begin/end around a sized or close-delimited body, one per chunk of
// a chunked one, and a work for every piece in between, as each read brings it.
class BodyTransfer {
 public:
  BodyTransfer(TIdHTTP& client, TStream& sink, std::int64_t& received, StallGuard& guard)
      : client_(client), sink_(sink), received_(received), guard_(guard) {}

  template <typename ReadBody, typename Fail>
  void Run(Parser& parser, ReadBody readBody, Fail fail) {
    if (parser.is_done()) return;
    if (!parser.chunked() && parser.content_length()) {
      sink_.Expect(static_cast<std::int64_t>(*parser.content_length()));
    }
    if (parser.chunked()) {
      RunChunked(parser, readBody, fail);
      return;
    }
    parser.get().body() = [this](const char* data, std::size_t size) {
      return Deliver(data, size);
    };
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
      if (!Deliver(body.data(), body.size())) {
        ec = boost::system::errc::make_error_code(boost::system::errc::operation_canceled);
        return 0;
      }
      if (remain == body.size()) {
        chunkOpen_ = false;
        client_.EndWork(TWorkMode::wmRead);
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
    while (!parser.is_done()) {
      const error_code ec = readBody(parser);
      if (failure_) std::rethrow_exception(failure_);
      if (ec) fail(ec);
    }
  }

  // Beast must not unwind through its parser: a failure of the stream or of an event
  // handler stops the parse and is raised once the read has returned.
  bool Deliver(const char* data, std::size_t size) {
    try {
      received_ += static_cast<std::int64_t>(size);
      guard_.Counted(static_cast<std::int64_t>(size));
      sink_.WriteBuffer(data, size);
      client_.DoWork(TWorkMode::wmRead, static_cast<std::int64_t>(size));
      return true;
    } catch (...) {
      failure_ = std::current_exception();
      return false;
    }
  }

  TIdHTTP& client_;
  TStream& sink_;
  std::int64_t& received_;
  StallGuard& guard_;
  bool chunkOpen_ = false;
  std::exception_ptr failure_;
};

bool ClosesConnection(const Parser& parser) {
  if (!parser.keep_alive() || parser.need_eof()) return true;
  for (const auto& field : parser.get()) {
    if (EqualsNoCase(field.name_string(), "Connection") &&
        EqualsNoCase(TrimBlanks(field.value()), "close")) {
      return true;
    }
  }
  return false;
}

// A coding applied after chunked leaves the body's end unknown, and its bytes are not
// the file: the answer cannot be taken.
bool ChunkedNotLast(const Parser& parser) {
  if (parser.chunked()) return false;
  for (const auto& field : parser.get()) {
    if (field.name() != http::field::transfer_encoding) continue;
    for (const auto& coding : http::token_list{field.value()}) {
      if (EqualsNoCase(coding, "chunked")) return true;
    }
  }
  return false;
}

// The content coding of the answer other than identity, when it has one: the request
// asks for identity, and the bytes of another coding are not the file.
std::optional<std::string> ContentCoding(const Parser& parser) {
  for (const auto& field : parser.get()) {
    if (field.name() != http::field::content_encoding) continue;
    for (const auto& coding : http::token_list{field.value()}) {
      if (!EqualsNoCase(coding, "identity")) return std::string(coding);
    }
  }
  return std::nullopt;
}

// The transfer coding of the answer other than chunked, when it has one: the body of
// "gzip, chunked" comes out of its chunks still coded, and is not the file.
std::optional<std::string> TransferCoding(const Parser& parser) {
  for (const auto& field : parser.get()) {
    if (field.name() != http::field::transfer_encoding) continue;
    for (const auto& coding : http::token_list{field.value()}) {
      if (!EqualsNoCase(coding, "chunked") && !EqualsNoCase(coding, "identity"))
        return std::string(coding);
    }
  }
  return std::nullopt;
}

// tinyproxy marks the answers it makes itself (500 Unable to connect, 403 Access denied,
// ...) with its own Server header and no Via, and makes them only as the first answer
// on a connection. An answer it forwards carries the Via it adds; on a connection kept
// after that, it passes the server's bytes on as they are.
bool TinyproxyOwnAnswer(const Parser& parser, bool reusedConnection) {
  if (reusedConnection) return false;
  bool named = false;
  for (const auto& field : parser.get()) {
    if (field.name() == http::field::via) return false;
    if (field.name() == http::field::server) {
      const std::string_view product = TrimBlanks(field.value());
      named = named || (product.size() > 10 && EqualsNoCase(product.substr(0, 10), "tinyproxy/"));
    }
  }
  return named;
}

// A proxy's own answer to a request it forwards, rather than the server's: the gateway
// statuses, and any answer the proxy marks as its own (squid's X-Squid-Error, the
// standard Proxy-Status, tinyproxy's own Server header).
bool ProxyOwnAnswer(int code, const Parser& parser, bool reusedConnection) {
  if (code == 502 || code == 504) return true;
  for (const auto& field : parser.get()) {
    if (EqualsNoCase(field.name_string(), "X-Squid-Error") ||
        EqualsNoCase(field.name_string(), "Proxy-Status"))
      return true;
  }
  return TinyproxyOwnAnswer(parser, reusedConnection);
}

[[noreturn]] void RaiseProxyRefusal(const std::string& statusLine, int code, bool tunnel) {
  const char* text = code >= 500 ? N_("The proxy could not reach the download server: %s")
                     : tunnel    ? N_("The proxy refused the connection to the download server: %s")
                                 : N_("The proxy refused the request: %s");
  throw EIdHTTPProtocolException(Format(_(text), statusLine), code);
}

bool Accepted(int code, const Parser& parser) {
  return code >= 200 && code <= 299 &&
         parser.get().find(http::field::location) == parser.get().end();
}

// Codes of three digits are all Beast can read; any other is no status.
bool ReadableCode(int code) {
  return code >= 100 && code <= 999;
}

// Reads the header section that follows statusLine; raises EIdHTTPProtocolException
// when that line carries no code.
void ReadAnswerHead(HttpConnection& connection, Parser& parser, const std::string& statusLine,
                    int& code, Peer from = Peer::kServer) {
  code = ResponseCodeOf(statusLine);
  if (!ReadableCode(code)) throw EIdHTTPProtocolException(statusLine, code);
  connection.ReadHead(parser, statusLine, code, from);
}

StallGuard::Clock::time_point After(int ms) {
  return StallGuard::Clock::now() + std::chrono::milliseconds(ms);
}

// Asks the proxy for a tunnel to authority ("host:port"); raises with the proxy's
// status line, which stays the last answer, when it refuses.
void OpenTunnel(HttpConnection& connection, const std::string& authority, std::string& line,
                int& code) {
  if (const error_code ec = connection.Send(TunnelRequestBytes(authority))) {
    RaiseReadError(ec, Peer::kProxy);
  }
  if (const error_code ec = connection.ReadStatusLine(line, Peer::kProxy)) {
    RaiseReadError(ec, Peer::kProxy);
  }
  Parser parser;
  // The answer to a CONNECT has no body, whatever its header says.
  parser.skip(true);
  ReadAnswerHead(connection, parser, line, code, Peer::kProxy);
  if (code < 200 || code > 299) RaiseProxyRefusal(line, code, true);
  // The server speaks only once it has heard from us: anything before that is the
  // proxy's.
  if (!connection.Idle()) RaiseMalformedAnswer(N_("data after the answer"), Peer::kProxy);
  line.clear();
  code = -1;
}

// Where a request for url goes: to the server itself, or to the proxy, which forwards
// a plain request and tunnels a secure one.
HttpConnection::Route RouteOf(const HttpUrl& url, const TIdProxyConnectionInfo& proxy) {
  const bool viaProxy = !proxy.ProxyServer.empty();
  // The system would take the port modulo 65536, or fail to look it up, and send the
  // request elsewhere or blame the host.
  if (viaProxy && (proxy.ProxyPort < 1 || proxy.ProxyPort > 65535)) {
    throw EIdException(
        Format(_(N_("The proxy port %d is not valid: it must lie between 1 and 65535.")),
               proxy.ProxyPort));
  }
  HttpConnection::Route route;
  route.host = viaProxy ? BareHost(proxy.ProxyServer) : url.HostName();
  route.port = viaProxy ? proxy.ProxyPort : url.port;
  route.peer = viaProxy ? Peer::kProxy : Peer::kServer;
  route.tls = url.tls;
  if (url.tls) route.tlsHost = url.HostName();
  if (url.tls && viaProxy) route.tunnel = url.Authority();
  return route;
}

// What the final answer is: the file, or a refusal that is the server's or the proxy's.
struct Verdict {
  bool accepted = false;
  bool proxyFailed = false;
};

// Judges the final answer whose head parser holds; raises EIdContentCoding for an
// accepted answer whose body is not the file itself. forwarded: a proxy forwarded the
// request, and may have answered it itself.
Verdict Judge(int code, const Parser& parser, bool forwarded, bool reusedConnection) {
  if (ChunkedNotLast(parser)) RaiseMalformedAnswer(N_("bad Transfer-Encoding"));
  Verdict verdict;
  verdict.accepted = Accepted(code, parser);
  if (verdict.accepted) {
    if (const auto coding = ContentCoding(parser)) {
      throw EIdContentCoding(Format(_(N_("The server sent the file in the content coding %s "
                                         "instead of the file itself; it was not kept.")),
                                    *coding));
    }
    if (const auto coding = TransferCoding(parser)) {
      throw EIdContentCoding(Format(_(N_("The server sent the file in the transfer coding %s "
                                         "instead of the file itself; it was not kept.")),
                                    *coding));
    }
  }
  verdict.proxyFailed =
      !verdict.accepted && forwarded && ProxyOwnAnswer(code, parser, reusedConnection);
  return verdict;
}

bool DroppedUnanswered(const error_code& ec, const HttpConnection& connection) {
  return (IsClosedByPeer(ec) || ec == boost::asio::error::connection_reset ||
          ec == boost::asio::error::broken_pipe) &&
         connection.ReceivedNothing();
}

}  // namespace

// The steps of one GET on the client's connection, in the order they run, and what
// they share: the last answer's status line and code, which the client reports.
class TIdHTTP::AnswerSteps {
 public:
  AnswerSteps(TIdHTTP& client, TIdHTTPExchange& exchange)
      : client_(client),
        connection_(*client.connection_),
        guard_(connection_.Guard()),
        limits_(client.StallLimits),
        exchange_(exchange) {}

  // Opens the route unless a kept connection serves it, sends request and returns the
  // status line of the first answer. A kept connection may have been dropped by the
  // server just as the request went out; then the request is sent once more on a fresh
  // connection, as nothing of it can have been acted upon.
  std::string Send(const HttpConnection::Route& route, const std::string& request) {
    std::string line;
    for (bool firstTry = true;; firstTry = false) {
      const bool reused = connection_.Reusable(route);
      exchange_.ReusedConnection = reused;
      if (!reused) Open(route);
      guard_.Deadline(After(limits_.AnswerHeadMs));
      error_code ec = connection_.Send(request);
      if (!ec) ec = connection_.ReadStatusLine(line);
      if (!ec) return line;
      const bool dropped = DroppedUnanswered(ec, connection_);
      connection_.Close();
      if (!(reused && firstTry && dropped)) RaiseReadError(ec);
    }
  }

  // Reads the head of the answer that line begins into parser, and of the next one for
  // as long as they are interim answers, storing every answer's cookies for host.
  void ReadFinalHead(std::string line, std::optional<Parser>& parser, const std::string& host) {
    for (int interim = 0;; ++interim) {
      client_.responseText_ = line;
      parser.emplace();
      parser->body_limit(boost::none);
      ReadAnswerHead(connection_, *parser, client_.responseText_, client_.responseCode_);
      for (const auto& field : parser->get()) {
        if (EqualsNoCase(field.name_string(), "Set-Cookie") ||
            EqualsNoCase(field.name_string(), "Set-Cookie2")) {
          client_.cookies_->Store(host, field.value(), CookieJar::Clock::now());
        }
      }
      // Interim answers (100 Continue, 102 Processing, 103 Early Hints, ...) announce the
      // final one; 101 would switch the connection to another protocol, and is refused.
      const int code = client_.responseCode_;
      if (code < 100 || code >= 200 || code == 101) return;
      if (interim == kMaxInterimAnswers) RaiseMalformedAnswer(N_("too many interim answers"));
      if (const error_code ec = connection_.ReadStatusLine(line)) RaiseReadError(ec);
    }
  }

  // Receives the body of the final answer: into stream when it is accepted, else
  // dropped; keeps the connection only when nothing follows the answer on it.
  void ReceiveBody(Parser& parser, TStream& stream, const Verdict& verdict, bool tunnelled) {
    DiscardStream discard;
    guard_.Rate(limits_.BodyMinBytes, std::chrono::milliseconds(limits_.BodyWindowMs));
    BodyTransfer transfer(client_, verdict.accepted ? stream : discard, exchange_.BodyBytes,
                          guard_);
    transfer.Run(
        parser, [&](Parser& p) { return connection_.ReadSome(p); },
        [&](const error_code& ec) {
          // The body of a refused answer is dropped anyway: its status line says more
          // than how far the body came.
          if (!verdict.accepted && IsClosedByPeer(ec)) {
            connection_.Close();
            RaiseRefusal(verdict);
          }
          BodyProgress body;
          body.chunked = parser.chunked();
          if (parser.content_length()) body.length = *parser.content_length();
          body.received = exchange_.BodyBytes;
          body.tunnelled = tunnelled;
          RaiseBodyError(ec, body);
        });
    guard_.Off();
    // What follows an answer on the connection is no answer to the next request; an
    // interim answer is followed by the final one.
    if (ClosesConnection(parser) || !connection_.Idle() || client_.responseCode_ < 200) {
      connection_.Close();
    }
  }

  // Raises the refusal of the last answer: the proxy's, or the server's status line.
  [[noreturn]] void RaiseRefusal(const Verdict& verdict) const {
    if (verdict.proxyFailed) {
      RaiseProxyRefusal(client_.responseText_, client_.responseCode_, false);
    }
    throw EIdHTTPProtocolException(client_.responseText_, client_.responseCode_);
  }

 private:
  // Connects, asks the proxy for the tunnel, and sets up TLS, as far as route needs.
  void Open(const HttpConnection::Route& route) {
    connection_.Connect(route);
    if (!route.tunnel.empty()) {
      guard_.Deadline(After(limits_.TunnelAnswerMs));
      OpenTunnel(connection_, route.tunnel, client_.responseText_, client_.responseCode_);
    }
    if (route.tls) {
      guard_.Deadline(After(limits_.HandshakeMs));
      connection_.StartTls(route);
    }
  }

  TIdHTTP& client_;
  HttpConnection& connection_;
  StallGuard& guard_;
  const TIdStallLimits& limits_;
  TIdHTTPExchange& exchange_;
};

TIdHTTP::TIdHTTP()
    : connection_(std::make_unique<HttpConnection>([this] { Waiting(); }, kWaitingIntervalMs)),
      cookies_(std::make_unique<CookieJar>()) {}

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
  const HttpConnection::Route route = RouteOf(*url, ProxyParams);
  // A plain request goes to the proxy for it to forward; inside a tunnel the request is
  // the one the server itself would get.
  const bool forwarded = route.peer == Peer::kProxy && !url->tls;
  const std::string request =
      RequestBytes(*url, forwarded, Request,
                   cookies_->CookieHeader(url->host, url->tls, CookieJar::Clock::now()));
  connection_->SetTimeout(ReadTimeout);
  connection_->SetConnectTimeout(ConnectTimeout);

  AnswerSteps steps(*this, exchange);
  Verdict verdict;
  try {
    std::optional<Parser> parser;
    steps.ReadFinalHead(steps.Send(route, request), parser, url->host);
    verdict = Judge(responseCode_, *parser, forwarded, exchange.ReusedConnection);
    steps.ReceiveBody(*parser, stream, verdict, !route.tunnel.empty());
  } catch (...) {
    connection_->Close();
    throw;
  }
  if (!verdict.accepted) steps.RaiseRefusal(verdict);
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

const TextSettingTable<TIdHTTP>& TIdHTTP::TextSettings() {
  static const TextSettingTable<TIdHTTP> table(
      "TIdHTTP",
      {{"Request.Accept", [](const TIdHTTP& c) { return c.Request.Accept; },
        [](TIdHTTP& c, std::string text) { c.Request.Accept = std::move(text); }},
       {"Request.UserAgent", [](const TIdHTTP& c) { return c.Request.UserAgent; },
        [](TIdHTTP& c, std::string text) { c.Request.UserAgent = std::move(text); }},
       {"ProxyParams.ProxyServer", [](const TIdHTTP& c) { return c.ProxyParams.ProxyServer; },
        [](TIdHTTP& c, std::string text) { c.ProxyParams.ProxyServer = std::move(text); }}});
  return table;
}

}  // namespace setup
