#include "platform/log/SetupLog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <sstream>

#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace std::chrono;

namespace setup::test {
namespace {

std::vector<std::string> Lines(const fs::path& file) {
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(file));
  for (std::string line; std::getline(in, line);) {
    EXPECT_FALSE(line.empty() || line.back() != '\r') << "not a CRLF line: " << line;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// What a line says after its timestamp.
std::string Event(const std::string& line) {
  static const std::regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} [+-]\d{4} )");
  std::smatch match;
  EXPECT_TRUE(std::regex_search(line, match, stamp)) << line;
  return match.suffix();
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

const system_clock::time_point kDay = sys_days{2026y / 12 / 15} + 12h;

TEST(SetupLog, OneTimestampedLinePerEventWithControlsEscapedAndSecretsMasked) {
  TempDir folder;
  SetupLog log(folder.Path(), kDay);
  ASSERT_TRUE(log.IsOpen());
  log.AddSecret("korvane ");
  {
    const ScopedSetupLog scope(log);
    LogEvent("Socket Error # 10061\r\nConnection refused.");
    LogEvent("korvane korvane korvane KORVANE");
    LogEvent(std::string("tab\there, bell\x07, nul") + '\0' + "; C:\\KORVANEMAIN\\ stays");
  }
  LogEvent("after the scope: nowhere");
  const auto lines = Lines(log.Path());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(Event(lines[0]), "Socket Error # 10061\\r\\nConnection refused.");
  EXPECT_EQ(Event(lines[1]), std::string(24, '*') + "KORVANE");
  EXPECT_EQ(Event(lines[2]), "tab\\there, bell\\x07, nul\\x00; C:\\KORVANEMAIN\\ stays");
  struct stat info {};
  ASSERT_EQ(::stat(log.Path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// The password is masked where it stands as a word of its own, so that nothing shows it
// whole; the same letters inside a URL, a path or a file name are a name support must
// read, and so are longer words that hold them.
TEST(SetupLog, ThePasswordIsMaskedWhereItStandsAndNamesStayReadable) {
  TempDir folder;
  SetupLog log(folder.Path(), kDay);
  log.AddSecret("korvane ");
  const std::pair<std::string, std::string> cases[] = {
      {"GET http://127.0.0.1:8642/catalogus/korvane/main.zip: HTTP/1.1 200 OK", ""},
      {"download base URL https://downloads.example/korvane", ""},
      {"Extracted C:\\KORVANEMAIN\\korvane\\data.zip (3 entries)", ""},
      {"entries passed over: korvane.dat, korvane-2.zip, korvane_oud, korvane~1", ""},
      {"korvanes xkorvane KORVANE Korvane 2korvane", ""},
      {"password korvane ", "password ********"},
      {"password korvane  used", "password ******** used"},
      {"password=korvane&next", "password=********&next"},
      {"password: \"korvane\"", "password: \"********\""},
      {"The password is korvane.", "The password is ********."},
      {"(korvane), [korvane]; korvane", "(********), [********]; ********"},
      {"korvane", "********"},
  };
  {
    const ScopedSetupLog scope(log);
    for (const auto& [event, shown] : cases) LogEvent(event);
  }
  const auto lines = Lines(log.Path());
  ASSERT_EQ(lines.size(), std::size(cases));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& [event, shown] = cases[i];
    EXPECT_EQ(Event(lines[i]), shown.empty() ? event : shown) << event;
  }
}

TEST(SetupLog, LinesAndTheWholeLogAreBounded) {
  TempDir folder;
  SetupLog log(folder.Path(), kDay);
  log.Write(std::string(SetupLog::kMaxLineBytes * 3, 'x'));
  const std::string line(1000, 'y');
  for (int i = 0; i < 2000; ++i) log.Write(line);
  const auto lines = Lines(log.Path());
  EXPECT_EQ(Event(lines[0]), std::string(SetupLog::kMaxLineBytes, 'x') + " [...]");
  EXPECT_EQ(Event(lines.back()), "The log is full; nothing more is written.");
  EXPECT_LE(fs::file_size(log.Path()), static_cast<std::uintmax_t>(SetupLog::kMaxBytes + 100));
}

TEST(SetupLog, NamesFollowTheDayAndKeepABoundedNumberOfEarlierLogs) {
  TempDir folder;
  // Twelve earlier runs over two days, then files that are not ours or not plain files.
  for (int i = 1; i <= 6; ++i) {
    WriteFile(folder / SetupLog::FileName(kDay - 24h, i), "old");
    WriteFile(folder / SetupLog::FileName(kDay, i), "today");
  }
  WriteFile(folder / "Setup Log notes.txt", "mine");
  WriteFile(folder / "other.log", "mine");
  fs::create_symlink(folder / "other.log", folder / SetupLog::FileName(kDay - 48h, 1));

  SetupLog log(folder.Path(), kDay);
  ASSERT_TRUE(log.IsOpen());
  EXPECT_EQ(log.Path().filename(), "Setup Log 2026-12-15 #007.txt");
  const std::vector<std::string> expected{"Setup Log 2026-12-13 #001.txt",  // a link, never removed
                                          "Setup Log 2026-12-14 #003.txt",
                                          "Setup Log 2026-12-14 #004.txt",
                                          "Setup Log 2026-12-14 #005.txt",
                                          "Setup Log 2026-12-14 #006.txt",
                                          "Setup Log 2026-12-15 #001.txt",
                                          "Setup Log 2026-12-15 #002.txt",
                                          "Setup Log 2026-12-15 #003.txt",
                                          "Setup Log 2026-12-15 #004.txt",
                                          "Setup Log 2026-12-15 #005.txt",
                                          "Setup Log 2026-12-15 #006.txt",
                                          "Setup Log 2026-12-15 #007.txt",
                                          "Setup Log notes.txt",
                                          "other.log"};
  EXPECT_EQ(Names(folder.Path()), expected);
  EXPECT_EQ(ReadFile(folder / "other.log"), "mine");

  SetupLog next(folder.Path(), kDay);
  EXPECT_EQ(next.Path().filename(), "Setup Log 2026-12-15 #008.txt");
}

TEST(SetupLog, AFolderThatCannotTakeALogLeavesItClosed) {
  TempDir folder;
  WriteFile(folder / "file", "");
  for (const fs::path& where :
       {folder / "missing", folder / "file", fs::path(), fs::path("relative")}) {
    SetupLog log(where, kDay);
    EXPECT_FALSE(log.IsOpen()) << where;
    const ScopedSetupLog scope(log);
    LogEvent("goes nowhere");
  }
  EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"file"});
}

// A run that starts before there is a folder for its log (Wine makes the prefix first)
// keeps what it logged, masked and bounded as ever, and writes it first once a folder is
// there; an open log is not moved.
TEST(SetupLog, ALogOpenedLaterBeginsWithWhatCameBefore) {
  TempDir folder;
  SetupLog log(fs::path(), kDay);
  log.AddSecret("korvane ");
  {
    const ScopedSetupLog scope(log);
    EXPECT_EQ(CurrentSetupLog(), &log);
    LogEvent("before the prefix, korvane ");
    for (int i = 0; i < 1200; ++i) LogEvent(std::string(1000, 'y'));
  }
  ASSERT_FALSE(log.IsOpen());
  log.OpenIn(folder.Path(), kDay);
  ASSERT_TRUE(log.IsOpen());
  log.Write("after it");
  const auto lines = Lines(log.Path());
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(Event(lines[0]), "before the prefix, ********");
  EXPECT_EQ(Event(lines.back()), "The log is full; nothing more is written.");
  EXPECT_LE(fs::file_size(log.Path()), static_cast<std::uintmax_t>(SetupLog::kMaxBytes + 100));

  TempDir other;
  SetupLog fresh(fs::path(), kDay);
  fresh.Write("first");
  fresh.OpenIn(folder.Path(), kDay);
  const fs::path first = fresh.Path();
  fresh.OpenIn(other.Path(), kDay);
  fresh.Write("second");
  EXPECT_EQ(fresh.Path(), first);
  EXPECT_TRUE(fs::is_empty(other.Path()));
  const auto freshLines = Lines(first);
  ASSERT_EQ(freshLines.size(), 2u);
  EXPECT_EQ(Event(freshLines[0]), "first");
  EXPECT_EQ(Event(freshLines[1]), "second");
}

TEST(SetupLog, FileNamesAreRecognisedExactly) {
  EXPECT_TRUE(SetupLog::IsLogFileName("Setup Log 2026-12-15 #001.txt"));
  for (const char* name : {"Setup Log 2026-12-15 #01.txt", "Setup Log 2026-12-15 #001.log",
                           "setup log 2026-12-15 #001.txt", "Setup Log 2026-12-1x #001.txt",
                           "Setup Log 2026-12-15 #0011.txt", "Setup Log 2026/12/15 #001.txt"})
    EXPECT_FALSE(SetupLog::IsLogFileName(name)) << name;
}

TEST(SetupLog, UrlsLoseTheirUserInformation) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"http://127.0.0.1:8642/catalogus/korvane/main.zip",
       "http://127.0.0.1:8642/catalogus/korvane/main.zip"},
      {"http://user:secret@example.com/a/b.zip", "http://***@example.com/a/b.zip"},
      {"http://example.com/path@with/at.zip", "http://example.com/path@with/at.zip"},
      {"https://a@b@example.com", "https://***@example.com"},
      {"no scheme", "no scheme"}};
  for (const auto& [url, shown] : cases) EXPECT_EQ(LogUrl(url), shown) << url;
}

// The proxy as typed in the window, with or without a scheme, hides its user
// information as URLs do.
TEST(SetupLog, ProxiesLoseTheirUserInformation) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"proxy.example", "proxy.example"},
      {"user:secret@proxy.example", "***@proxy.example"},
      {"http://user:secret@proxy.example", "http://***@proxy.example"},
      {"a@b@10.0.0.1", "***@10.0.0.1"},
      {"proxy.example/path@x", "proxy.example/path@x"}};
  for (const auto& [server, shown] : cases) EXPECT_EQ(LogProxy(server), shown) << server;
}

}  // namespace
}  // namespace setup::test
