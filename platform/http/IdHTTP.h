// The HTTP client the window owns for its downloads: one GET at a time over HTTP/1.1,
// plain or over TLS, directly or through a proxy, with progress reported as work events.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Exception.h"
#include "platform/base/TextSettings.h"
#include "platform/files/Stream.h"

namespace setup {

enum class TWorkMode { wmRead = 0, wmWrite = 1 };

// An accepted answer whose body is not the file itself (a content coding other than
// identity, a transfer coding other than chunked): nothing of it is worth keeping.
class EIdContentCoding : public EIdException {
  using EIdException::EIdException;
};

class TIdHTTP;
class HttpConnection;
class CookieJar;

// countMax is the expected byte count, 0 when none was announced.
using TWorkBeginEvent = std::function<void(TIdHTTP& sender, TWorkMode mode, std::int64_t countMax)>;
// count is the number of bytes moved since the matching begin.
using TWorkEvent = std::function<void(TIdHTTP& sender, TWorkMode mode, std::int64_t count)>;
using TWorkEndEvent = std::function<void(TIdHTTP& sender, TWorkMode mode)>;

// What one Get did, whatever its outcome: the setup log records it.
struct TIdHTTPExchange {
  std::string Url;
  std::string StatusLine;      // empty when no answer came
  std::int64_t BodyBytes = 0;  // body bytes received, kept or thrown away
  std::int64_t Milliseconds = 0;
  bool ReusedConnection = false;
  std::string Error;  // the message raised; empty on success
};
using TExchangeEvent = std::function<void(TIdHTTP& sender, const TIdHTTPExchange& exchange)>;

struct TIdHTTPRequest {
  std::string Accept = "text/html, */*";
  std::string UserAgent = "Mozilla/3.0 (compatible; Indy Library)";
};

struct TIdProxyConnectionInfo {
  std::string ProxyServer;  // empty: connect to the download host itself
  int ProxyPort = 0;
};

// Limits on peers that keep sending, but too little to ever finish (milliseconds and
// bytes); each wait on its own is bounded by the read time limit as well.
struct TIdStallLimits {
  int AnswerHeadMs = 60000;    // the status line and header section, from the request on
  int HandshakeMs = 60000;     // a TLS handshake
  int TunnelAnswerMs = 60000;  // the proxy's answer to a tunnel request
  int BodyWindowMs = 60000;    // a body fails when fewer than BodyMinBytes came over this
  std::int64_t BodyMinBytes = 1024;
};

class TIdHTTP {
 public:
  TIdHTTP();
  ~TIdHTTP();
  TIdHTTP(const TIdHTTP&) = delete;
  TIdHTTP& operator=(const TIdHTTP&) = delete;

  TIdHTTPRequest Request;
  TIdProxyConnectionInfo ProxyParams;
  // Milliseconds a read may wait for data before the transfer fails as timed out.
  int ReadTimeout = 60000;
  // Milliseconds each address of the server or proxy may take to accept the connection
  // before the next is tried; the last one's limit fails the request as timed out.
  int ConnectTimeout = 20000;
  TIdStallLimits StallLimits;

  TWorkBeginEvent OnWorkBegin;
  TWorkEvent OnWork;
  TWorkEndEvent OnWorkEnd;
  // Raised on the calling thread while a request is under way, at least every
  // kWaitingInterval, also while the server sends nothing, so that a window can paint.
  std::function<void(TIdHTTP& sender)> OnWaiting;
  static constexpr int kWaitingIntervalMs = 100;
  // Raised once at the end of every Get, before its outcome reaches the caller.
  TExchangeEvent OnExchange;

  // One GET of an "http[s]://host[:port]/path" URL. The body of an accepted answer
  // (status 2xx without Location) is written into stream; every other outcome raises
  // an EIdException: EIdHTTPProtocolException with the status line, EIdSocketError,
  // EIdConnClosedGracefully, or EIdException saying what was wrong with the answer or
  // the secure connection.
  void Get(std::string_view url, TStream& stream);

  // The status code of the last answer, -1 when its status line carries none.
  int ResponseCode() const { return responseCode_; }
  // The status line of the last answer exactly as received, without its line end.
  const std::string& ResponseText() const { return responseText_; }

  // The text settings by name ("Request.Accept", ...).
  static const TextSettingTable<TIdHTTP>& TextSettings();

  // The work counting shared by every transfer: only the outermost begin and end of a
  // mode are reported, and each work reports the running total since that begin.
  void BeginWork(TWorkMode mode, std::int64_t countMax);
  void DoWork(TWorkMode mode, std::int64_t count);
  void EndWork(TWorkMode mode);

 private:
  class AnswerSteps;
  void GetAnswer(std::string_view url, TStream& stream, TIdHTTPExchange& exchange);
  // Raises OnWaiting when the interval has passed since it was last raised.
  void Waiting();

  struct WorkLevel {
    int level = 0;
    std::int64_t count = 0;
  };

  std::unique_ptr<HttpConnection> connection_;
  std::unique_ptr<CookieJar> cookies_;
  WorkLevel work_[2];
  int responseCode_ = -1;
  std::string responseText_;
  std::chrono::steady_clock::time_point lastWaiting_;
};

}  // namespace setup
