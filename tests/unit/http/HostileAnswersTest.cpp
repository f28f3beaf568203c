// Answers of broken and hostile servers: each one fails with a message that says what
// was wrong (or is taken as far as it is sound), leaves the connection to nobody, lets
// the next download succeed, and never takes the client's memory past a few MiB however
// much the server sends. Each case runs where its peak memory is its own.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/base/Exception.h"
#include "transfer/GetFile.h"
#include "unit/http/DownloadFixture.h"
#include "unit/http/PeakMemory.h"
#include "unit/http/ScriptedServer.h"

namespace setup::test {
namespace {

using After = ScriptedReply::After;

// Far more than the client may ever hold, and more than any bound it could have by
// accident; what it keeps must stay well below.
constexpr std::size_t kFlood = 40u << 20;
constexpr long kMaxGrowthKiB = 8 * 1024;

std::string Malformed(const std::string& reason) {
  return "Malformed answer from the server: " + reason;
}

std::string Repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// Twelve interim answers, each setting five cookies of a kilobyte under new names.
std::string ContinuesWithCookies() {
  std::string answers;
  for (int answer = 0; answer < 12; ++answer) {
    answers += "HTTP/1.1 100 Continue\r\n";
    for (int cookie = 0; cookie < 5; ++cookie) {
      // Appended piece by piece: GCC 12 takes the chain of temporaries for an overlapping
      // copy when it builds for 32-bit Windows (a false -Wrestrict).
      answers += "Set-Cookie: c";
      answers += std::to_string(answer * 5 + cookie);
      answers += '=';
      answers.append(1000, 'v');
      answers += "; Path=/\r\n";
    }
    answers += "\r\n";
  }
  return answers + "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
}

struct HostileCase {
  const char* name;
  ScriptedReply reply;
  std::string message;  // empty: the download succeeds
  std::string file;
  int connectionOfNext;  // the connection the next download arrives on
};

void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.name;
}

const std::string kChunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

const HostileCase kCases[] = {
    {"EndlessStatusLine",
     {"HTTP/1.1 200 ", After::KeepOpen, "x", kFlood},
     Malformed("status line too long"),
     "",
     2},
    {"EndlessHeaderLine",
     {"HTTP/1.1 200 OK\r\nX-Long: ", After::KeepOpen, "y", kFlood},
     Malformed("header section too large"),
     "",
     2},
    {"ThousandsOfHeaders",
     {"HTTP/1.1 200 OK\r\n" + Repeat("X-H: v\r\n", 10000) + "Content-Length: 2\r\n\r\nok"},
     Malformed("header section too large"),
     "",
     2},
    {"EndlessChunkSizeLine",
     {kChunked + "5\r\nhello\r\n1;", After::KeepOpen, "e", kFlood},
     Malformed("chunk line or trailer too long"),
     "hello",
     2},
    {"EndlessTrailer",
     {kChunked + "5\r\nhello\r\n0\r\nX-Trailer: ", After::KeepOpen, "t", kFlood},
     Malformed("chunk line or trailer too long"),
     "hello",
     2},
    {"EndlessContinues",
     {"", After::KeepOpen, "HTTP/1.1 100 Continue\r\n\r\n", kFlood},
     Malformed("too many interim answers"),
     "",
     2},
    // Each cookie is stored, up to the jar's bounds; the next request still goes out.
    {"ContinuesWithCookies", {ContinuesWithCookies()}, "", "ok", 1},
    {"NegativeContentLength",
     {"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nhello"},
     Malformed("bad Content-Length"),
     "",
     2},
    {"TextContentLength",
     {"HTTP/1.1 200 OK\r\nContent-Length: abc\r\n\r\nhello"},
     Malformed("bad Content-Length"),
     "",
     2},
    {"ContentLengthsDisagree",
     {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nhey"},
     Malformed("Content-Length values disagree"),
     "",
     2},
    {"ContentLengthAndChunked",
     {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n"
      "0\r\n\r\n"},
     Malformed("bad Transfer-Encoding"),
     "",
     2},
    {"ChunkedAndContentLength",
     {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n5\r\nhello\r\n"
      "0\r\n\r\n"},
     Malformed("bad Content-Length"),
     "",
     2},
    {"HugeChunkSize",
     {kChunked + "10000000000000000\r\nhello"},
     Malformed("bad chunk size"),
     "",
     2},
    {"BlankInHeaderName",
     {"HTTP/1.1 200 OK\r\nContent Length: 5\r\n\r\nhello"},
     Malformed("bad header name"),
     "",
     2},
    {"BareLineFeeds",
     {"HTTP/1.1 200 OK\nContent-Length: 5\n\nhello"},
     Malformed("line does not end in CR LF"),
     "",
     2},
    {"UnknownVersion",
     {"HTTP/2.0 200 OK\r\nContent-Length: 5\r\n\r\nhello"},
     Malformed("unknown protocol version"),
     "",
     2},
    // The framing of the chunks is no part of the file.
    {"ChunkedThenGzip",
     {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\n\r\n5\r\nhello\r\n0\r\n\r\n"},
     Malformed("bad Transfer-Encoding"),
     "",
     2},
    // Bytes after a complete answer are no answer to the next request.
    {"StrayLineEndAfterBody",
     {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello\r\n"},
     "",
     "hello",
     2},
    {"ForgedAnswerAfterBody",
     {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloHTTP/1.1 200 OK\r\nContent-Length: "
      "6\r\n\r\nforged"},
     "",
     "hello",
     2},
    {"EndlessEarlyHints",
     {"", After::KeepOpen, "HTTP/1.1 103 Early Hints\r\nLink: </style.css>\r\n\r\n", kFlood},
     Malformed("too many interim answers"),
     "",
     2},
};

// What a measured run reports: the messages of its two downloads and how far its peak
// resident memory rose above where it stood when the first began.
struct RunReport {
  std::string first;
  std::string next;
  long growthKiB = -1;
};

class HostileAnswerTest : public DownloadTest, public ::testing::WithParamInterface<HostileCase> {
 protected:
  std::string Download(const std::string& baseUrl, const char* localPath) {
    try {
      GetFile(http_, files_, baseUrl, "main.zip", localPath);
      return "";
    } catch (const Exception& error) {
      return error.Message();
    }
  }

  RunReport RunMeasured(const std::string& baseUrl) {
    const std::string bytes = RunOnItsOwn([&] {
      RestartPeak();
      const long before = PeakKiB();
      const std::string first = Download(baseUrl, kLocalPath);
      const long growth = PeakKiB() - before;
      const std::string next = Download(baseUrl, "C:\\KORVANEMAIN\\next.zip");
      std::ostringstream out;
      out << growth << '\n' << first << '\0' << next << '\0';
      return out.str();
    });
    RunReport report;
    std::istringstream in(bytes);
    in >> report.growthKiB;
    in.get();
    std::getline(in, report.first, '\0');
    std::getline(in, report.next, '\0');
    return report;
  }
};

TEST_P(HostileAnswerTest, FailsClearlyInBoundedMemoryAndNextDownloadStartsClean) {
  const HostileCase& c = GetParam();
  ScriptedServer server({c.reply, {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nnext"}});
  WriteFile(LocalFile(), "left from an earlier run");

  const RunReport report = RunMeasured(server.BaseUrl());

  EXPECT_EQ(report.first, c.message);
  EXPECT_EQ(ReadFile(LocalFile()), c.file);
  EXPECT_GE(report.growthKiB, 0);
  EXPECT_LT(report.growthKiB, kMaxGrowthKiB);
  EXPECT_EQ(report.next, "");
  EXPECT_EQ(ReadFile(InstallFolder() / "next.zip"), "next");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].connection, c.connectionOfNext);
  // A server cannot grow the requests either.
  EXPECT_LT(requests[1].bytes.size(), 10u * 1024) << requests[1].bytes.substr(0, 200);
}

INSTANTIATE_TEST_SUITE_P(Answers, HostileAnswerTest, ::testing::ValuesIn(kCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace setup::test
