// How GetFile takes each kind of answer: what reaches the local file, the failure it
// raises, and the work events reported while the body is read.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "platform/base/Exception.h"
#include "transfer/GetFile.h"
#include "unit/http/DownloadFixture.h"
#include "unit/http/ScriptedServer.h"
#include "unit/http/WorkRecorder.h"

namespace setup::test {
namespace {

using After = ScriptedReply::After;

enum class Failure { None, Status, Protocol, ClosedGracefully, Socket, OtherClient };

struct AnswerCase {
  const char* name;
  std::string answer;
  After after;
  Failure failure;
  std::string message;
  std::string file;
  std::string events;
  // Bytes of filler after the answer and the file, made inside the case: a large body
  // in the table would be built by every test process.
  std::size_t filler = 0;
};

// The file of a case whose download leaves none.
const char kRemoved[] = "<removed>";

const AnswerCase kAnswers[] = {
    {"ContentLength", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", After::KeepOpen,
     Failure::None, "", "hello", "begin 5;work 5;end"},
    {"BeyondEightMiB", "HTTP/1.1 200 OK\r\nContent-Length: 9437184\r\n\r\n", After::KeepOpen,
     Failure::None, "", "", "begin 9437184;work 9437184;end", 9 << 20},
    {"EmptyContentLength", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", After::KeepOpen,
     Failure::None, "", "", ""},
    {"Chunked",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n4;x=y\r\ndefg\r\n0\r\n\r\n",
     After::KeepOpen, Failure::None, "", "abcdefg", "begin 3;work 3;end;begin 4;work 4;end"},
    {"UntilClose", "HTTP/1.1 200 OK\r\n\r\nuntil close", After::Close, Failure::None, "",
     "until close", "begin 0;work 11;end"},
    {"NoReasonPhrase", "HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok", After::KeepOpen,
     Failure::None, "", "ok", "begin 2;work 2;end"},
    {"ContinueThenOk",
     "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", After::KeepOpen,
     Failure::None, "", "ok", "begin 2;work 2;end"},
    // Every interim answer is read past, as HTTP/1.1 asks of a client.
    {"EarlyHintsThenOk",
     "HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\n\r\nHTTP/1.1 102 "
     "Processing\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
     After::KeepOpen, Failure::None, "", "ok", "begin 2;work 2;end"},
    // Large policy and cookie headers are taken up to 64 KiB.
    {"TwentyKiBOfHeaders",
     "HTTP/1.1 200 OK\r\nContent-Security-Policy: " + std::string(20 * 1024, 'p') +
         "\r\nContent-Length: 2\r\n\r\nok",
     After::KeepOpen, Failure::None, "", "ok", "begin 2;work 2;end"},
    {"BeyondSixtyFourKiBOfHeaders",
     "HTTP/1.1 200 OK\r\nSet-Cookie: a=" + std::string(64 * 1024, 'c') +
         "\r\nContent-Length: 2\r\n\r\nok",
     After::KeepOpen, Failure::OtherClient,
     "Malformed answer from the server: header section too large", "", ""},
    // Encoded bytes are not the file: the download fails and its file is gone.
    {"GzipCodingRefused",
     "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 3\r\n\r\n\x1f\x8b\x08",
     After::KeepOpen, Failure::OtherClient,
     "The server sent the file in the content coding gzip instead of the file itself; it was not "
     "kept.",
     kRemoved, ""},
    // A transfer coding under chunked leaves its bytes coded once the chunks are taken
    // apart; one without chunked too.
    {"GzipTransferCodingRefused",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n3\r\n\x1f\x8b\x08\r\n0\r\n\r\n",
     After::KeepOpen, Failure::OtherClient,
     "The server sent the file in the transfer coding gzip instead of the file itself; it was "
     "not kept.",
     kRemoved, ""},
    {"DeflateTransferCodingRefused", "HTTP/1.1 200 OK\r\nTransfer-Encoding: deflate\r\n\r\nx\x9c",
     After::Close, Failure::OtherClient,
     "The server sent the file in the transfer coding deflate instead of the file itself; it "
     "was not kept.",
     kRemoved, ""},
    {"ChunkedInTwoHeadersTaken",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok"
     "\r\n0\r\n\r\n",
     After::KeepOpen, Failure::None, "", "ok", "begin 2;work 2;end"},
    {"IdentityCodingTaken",
     "HTTP/1.1 200 OK\r\nContent-Encoding: identity\r\nContent-Length: 2\r\n\r\nok",
     After::KeepOpen, Failure::None, "", "ok", "begin 2;work 2;end"},
    {"NoContent", "HTTP/1.1 204 No Content\r\n\r\n", After::KeepOpen, Failure::Status,
     "HTTP Error:204: HTTP/1.1 204 No Content", "", ""},
    {"PartialContent", "HTTP/1.1 206 Partial Content\r\nContent-Length: 3\r\n\r\nabc",
     After::KeepOpen, Failure::Status, "HTTP Error:206: HTTP/1.1 206 Partial Content", "abc",
     "begin 3;work 3;end"},
    {"RedirectNotFollowed",
     "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/other\r\nContent-Length: 4\r\n\r\nmove",
     After::KeepOpen, Failure::Protocol, "HTTP/1.1 302 Found", "", "begin 4;work 4;end"},
    {"OkWithLocation", "HTTP/1.1 200 OK\r\nLocation: /elsewhere\r\nContent-Length: 2\r\n\r\nhi",
     After::KeepOpen, Failure::Protocol, "HTTP/1.1 200 OK", "", "begin 2;work 2;end"},
    {"NotFoundPageDropped",
     "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: "
     "22\r\n\r\n<html>missing</html>\r\n",
     After::KeepOpen, Failure::Protocol, "HTTP/1.1 404 Not Found", "", "begin 22;work 22;end"},
    {"ReasonKeptAsSent", "HTTP/1.1 401  Nicht erlaubt \r\nContent-Length: 0\r\n\r\n",
     After::KeepOpen, Failure::Protocol, "HTTP/1.1 401  Nicht erlaubt ", "", ""},
    {"SwitchingProtocolsRefused", "HTTP/1.1 101 Switching Protocols\r\n\r\n", After::KeepOpen,
     Failure::Protocol, "HTTP/1.1 101 Switching Protocols", "", ""},
    {"CodeNotANumber", "HTTP/1.1 OK\r\nContent-Length: 2\r\n\r\nhi", After::KeepOpen,
     Failure::Protocol, "HTTP/1.1 OK", "", ""},
    {"CodeOutOfRange", "HTTP/1.1 2000 Huge\r\nContent-Length: 0\r\n\r\n", After::KeepOpen,
     Failure::Protocol, "HTTP/1.1 2000 Huge", "", ""},
    {"ClosedBeforeStatusLine", "", After::Close, Failure::ClosedGracefully,
     "Connection Closed Gracefully.", "", ""},
    // A body cut short is a failed download, never a shorter file reported as done.
    {"ContentCutShort", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", After::Close,
     Failure::ClosedGracefully, "The server closed the connection after 3 of 10 bytes.", "abc",
     "begin 10;work 3;end"},
    {"ChunkCutShort", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n5\r\ncd",
     After::Close, Failure::ClosedGracefully,
     "The server closed the connection before the end of the chunked answer.", "abcd",
     "begin 2;work 2;end;begin 5;work 2;end"},
    {"ChunkLineCutShort", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n",
     After::Close, Failure::ClosedGracefully,
     "The server closed the connection before the end of the chunked answer.", "ab",
     "begin 2;work 2;end"},
    // The body of a refused answer is dropped: however it ends, the status line is what
    // the user needs.
    {"NotFoundCutShort", "HTTP/1.1 404 Not Found\r\nContent-Length: 100\r\n\r\n<html>",
     After::Close, Failure::Protocol, "HTTP/1.1 404 Not Found", "", "begin 100;work 6;end"},
    // A server that stops sending is given up on after the client's read time limit.
    {"StalledBody", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", After::Stall,
     Failure::OtherClient, "The server stopped sending; the download was given up.", "abc",
     "begin 10;work 3;end"},
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << c.name;
}

class GetFileAnswerTest : public DownloadTest, public ::testing::WithParamInterface<AnswerCase> {};

Failure KindOf(const Exception& error) {
  if (dynamic_cast<const EIdHTTPProtocolException*>(&error)) return Failure::Protocol;
  if (dynamic_cast<const EIdConnClosedGracefully*>(&error)) return Failure::ClosedGracefully;
  if (dynamic_cast<const EIdSocketError*>(&error)) return Failure::Socket;
  if (dynamic_cast<const EIdException*>(&error)) return Failure::OtherClient;
  return Failure::Status;
}

TEST_P(GetFileAnswerTest, FileFailureAndEvents) {
  const AnswerCase& c = GetParam();
  const std::string filler(c.filler, 'z');
  ScriptedServer server({{c.answer + filler, c.after}});
  // A stalled answer waits out the read limit: long enough for a loaded machine to pass
  // the bytes the server sends at once, and no longer.
  http_.ReadTimeout = c.after == After::Stall ? 3000 : http_.ReadTimeout;
  WriteFile(LocalFile(), "left from an earlier run");
  WorkRecorder recorder(http_);

  Failure failure = Failure::None;
  std::string message;
  try {
    GetFile(http_, files_, server.BaseUrl(), "main.zip", kLocalPath);
  } catch (const Exception& error) {
    failure = KindOf(error);
    message = error.Message();
  }

  EXPECT_EQ(failure, c.failure);
  EXPECT_EQ(message, c.message);
  if (c.file == kRemoved)
    EXPECT_FALSE(std::filesystem::exists(LocalFile()));
  else
    EXPECT_EQ(ReadFile(LocalFile()), c.file + filler);
  EXPECT_EQ(recorder.Events(), c.events);
}

INSTANTIATE_TEST_SUITE_P(Answers, GetFileAnswerTest, ::testing::ValuesIn(kAnswers),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The server sends each piece of a trickled body only once the client has reported the
// one before (or after a second, for a client that never does): a bar that moved only
// at the end, or every few hundred kilobytes, would show here.
class TrickleTest : public DownloadTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(TrickleTest, EachPieceIsReportedAsItArrives) {
  std::mutex mutex;
  std::condition_variable reported;
  std::int64_t count = 0;
  const std::vector<std::string> pieces = {"abc", "defgh", "ij", "klmnopq"};
  std::string body;
  for (const auto& piece : pieces) body += piece;
  const bool chunked = std::string(GetParam()) == "Chunked";
  ScriptedReply reply{
      chunked ? "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n11\r\n"
              : "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n"};
  reply.pieces = pieces;
  if (chunked) reply.pieces.back() += "\r\n0\r\n\r\n";
  std::int64_t sent = 0;
  reply.beforePiece = [&](std::size_t piece) {
    std::unique_lock lock(mutex);
    reported.wait_for(lock, std::chrono::seconds(1), [&] { return count == sent; });
    sent += static_cast<std::int64_t>(pieces[piece].size());
  };
  ScriptedServer server({reply});
  WorkRecorder recorder(http_, false);
  const auto onWork = http_.OnWork;
  http_.OnWork = [&](TIdHTTP& sender, TWorkMode mode, std::int64_t total) {
    onWork(sender, mode, total);
    std::lock_guard lock(mutex);
    count = total;
    reported.notify_all();
  };

  GetFile(http_, files_, server.BaseUrl(), "main.zip", kLocalPath);

  EXPECT_EQ(ReadFile(LocalFile()), body);
  EXPECT_EQ(recorder.Events(), "begin 17;work 3;work 8;work 10;work 17;end");
}

INSTANTIATE_TEST_SUITE_P(Bodies, TrickleTest, ::testing::Values("Sized", "Chunked"));

}  // namespace
}  // namespace setup::test
