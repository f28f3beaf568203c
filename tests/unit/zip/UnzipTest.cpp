// Unzip with the real engine over archives made by Info-ZIP zip and, for what zip will
// not write, by libzip: where entries land, what stays, the messages and the archive's fate.
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>

#include "ArchiveTool.h"
#include "ZipFixture.h"
#include "engine/DelZipEngine.h"
#include "platform/base/Exception.h"
#include "transfer/Unzip.h"

namespace fs = std::filesystem;

namespace setup::test {
namespace {

std::string Backslashed(const fs::path& path) {
  std::string text = path.string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

std::uint32_t Little(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
  return value;
}

// Spoils the data of the named entry past its encryption header, found through the
// archive's central directory. A stored entry then fails its CRC, whatever the random
// bytes of its header.
void SpoilEntryData(const fs::path& archive, const std::string& name) {
  std::string bytes = ReadFile(archive);
  const std::size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
  ASSERT_NE(end, std::string::npos);
  std::size_t at = Little(bytes, end + 16, 4);
  for (std::uint32_t i = 0; i < Little(bytes, end + 10, 2); ++i) {
    const std::size_t nameSize = Little(bytes, at + 28, 2);
    if (bytes.substr(at + 46, nameSize) == name) {
      const std::size_t local = Little(bytes, at + 42, 4);
      const std::size_t data =
          local + 30 + Little(bytes, local + 26, 2) + Little(bytes, local + 28, 2);
      for (std::size_t j = data + 12 + 16; j < data + 12 + 48; ++j)
        bytes[j] = static_cast<char>(~bytes[j]);
      WriteFile(archive, bytes);
      return;
    }
    at += 46 + nameSize + Little(bytes, at + 30, 2) + Little(bytes, at + 32, 2);
  }
  FAIL() << name << " is not in " << archive;
}

// Adds one encrypted entry to an existing archive with Info-ZIP zip: it lands last, and
// stored when its name ends in .txt.
void AddEncrypted(const fs::path& archive, const std::string& name, const std::string& data) {
  const ToolResult made =
      RunArchiveTool({{"zip", "-q", "-n", ".txt", "-P", kPassword, "{archive}", name},
                      {{name, data}},
                      ReadFile(archive)});
  ASSERT_EQ(made.status, 0);
  WriteFile(archive, *made.archive);
}

// Encrypted entries enough that every writer carries several at once.
std::vector<std::pair<std::string, std::string>> ManySiblings() {
  std::vector<std::pair<std::string, std::string>> siblings;
  for (unsigned i = 0; i < 80; ++i)
    siblings.push_back({"s/" + std::to_string(i) + ".bin", NoiseBytes(32 * 1024, 40 + i)});
  return siblings;
}

using UnzipTest = ZipFixture;

TEST_F(UnzipTest, EntriesLandInTheArchivesFolderWithTheirSubFoldersAndTheArchiveGoes) {
  const std::string big = NoiseBytes(700 * 1024, 1);
  WriteFile(Native("KORVANEMAIN.EXE"), "old program");
  WriteFile(Native("KEEP.TXT"), "not in the archive");
  MakeZip(
      "main.zip",
      {{"KORVANEMAIN.EXE", "new program"}, {"FOTO/model 1.jpg", big}, {"FOTO/sub/leeg.txt", ""}});

  EXPECT_EQ(UnzipMessage(zip_, files_, "C:\\KORVANEMAIN\\main.zip"), "");

  EXPECT_EQ(ReadFile(Native("KORVANEMAIN.EXE")), "new program");
  EXPECT_EQ(ReadFile(Native("FOTO/model 1.jpg")), big);
  EXPECT_EQ(ReadFile(Native("FOTO/sub/leeg.txt")), "");
  EXPECT_EQ(ReadFile(Native("KEEP.TXT")), "not in the archive");
  EXPECT_FALSE(fs::exists(Native("main.zip")));
  EXPECT_EQ(zip_.ExtrBaseDir(), "C:\\KORVANEMAIN\\");
  EXPECT_EQ(zip_.ZipFileName(), "C:\\KORVANEMAIN\\main.zip");
  EXPECT_EQ(zip_.FullErrCode(), 0);
  EXPECT_EQ(zip_.ErrMessage(), "");
}

TEST_F(UnzipTest, EncryptedEntriesOpenWithThePassword) {
  struct Case {
    const char* what;
    std::function<void()> make;
  };
  const std::string secret = NoiseBytes(100 * 1024, 2);
  const Case cases[] = {
      {"traditional, zip -P",
       [&] {
         MakeZip("data.zip", {{"WINKEL.DAT", secret}, {"sub/b.txt", "b"}}, {"-P", kPassword});
       }},
      {"plain and traditional side by side",
       [&] {
         MakeZip("data.zip", {{"WINKEL.DAT", secret}}, {"-P", kPassword});
         AddToZip(Native("data.zip"), "sub/b.txt", "b");
       }},
      {"WinZip AES-256",
       [&] {
         MakeRawZip(Native("data.zip"),
                    {{"WINKEL.DAT", secret, ZIP_EM_AES_256}, {"sub/b.txt", "b", ZIP_EM_AES_128}});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartAfresh();
    c.make();
    EXPECT_EQ(UnzipMessage(zip_, files_, "C:\\KORVANEMAIN\\data.zip"), "");
    EXPECT_EQ(ReadFile(Native("WINKEL.DAT")), secret);
    EXPECT_EQ(ReadFile(Native("sub/b.txt")), "b");
    EXPECT_FALSE(fs::exists(Native("data.zip")));
  }
}

// Entries the archive library decodes (AES here) are read by several writers at once,
// each through its own handle on the archive: none may disturb another's reading.
TEST_F(UnzipTest, ManyAesEntriesExtractSideBySide) {
  std::vector<RawEntry> entries;
  for (int i = 0; i < 16; ++i)
    entries.push_back({std::string("aes/").append(std::to_string(i)),
                       NoiseBytes(300 * 1024, 100 + i), ZIP_EM_AES_256});
  MakeRawZip(Native("data.zip"), entries);
  EXPECT_EQ(UnzipMessage(zip_, files_, "C:\\KORVANEMAIN\\data.zip"), "");
  for (const auto& entry : entries)
    EXPECT_EQ(ReadFile(Native(entry.name)), entry.data) << entry.name;
}

TEST_F(UnzipTest, UpgradeReplacesWhatMainDelivered) {
  MakeZip("main.zip", {{"KORVANEMAIN.EXE", "1.0"}, {"LIB/a.dll", "a 1.0"}, {"LIB/b.dll", "b 1.0"}},
          {"-P", kPassword});
  ASSERT_EQ(UnzipMessage(zip_, files_, "C:\\KORVANEMAIN\\main.zip"), "");
  MakeZip("upgrade.zip", {{"KORVANEMAIN.EXE", "1.1"}, {"LIB/b.dll", "b 1.1"}}, {"-P", kPassword});
  ASSERT_EQ(UnzipMessage(zip_, files_, "C:\\KORVANEMAIN\\upgrade.zip"), "");

  EXPECT_EQ(ReadFile(Native("KORVANEMAIN.EXE")), "1.1");
  EXPECT_EQ(ReadFile(Native("LIB/a.dll")), "a 1.0");
  EXPECT_EQ(ReadFile(Native("LIB/b.dll")), "b 1.1");
  EXPECT_FALSE(fs::exists(Native("upgrade.zip")));
}

// Names are matched without regard to case, as Windows does: an upgrade that spells a
// file or folder differently still replaces it rather than adding a second one.
TEST_F(UnzipTest, UpgradeReplacesFilesWhoseNamesDifferOnlyInCase) {
  MakeZip("main.zip", {{"Lib/A.dll", "a 1.0"}, {"Korvanemain.exe", "1.0"}});
  ASSERT_EQ(UnzipMessage(zip_, files_, "C:\\KORVANEMAIN\\main.zip"), "");
  MakeZip("upgrade.zip",
          {{"LIB/a.DLL", "a 1.1"}, {"LIB/new.dll", "new"}, {"KORVANEMAIN.EXE", "1.1"}});
  ASSERT_EQ(UnzipMessage(zip_, files_, "C:\\KORVANEMAIN\\upgrade.zip"), "");

  EXPECT_EQ(ReadFile(Native("Lib/A.dll")), "a 1.1");
  EXPECT_EQ(ReadFile(Native("Lib/new.dll")), "new");
  EXPECT_EQ(ReadFile(Native("Korvanemain.exe")), "1.1");
  EXPECT_EQ(NamesIn(install_), (std::set<std::string>{"DelZip179.dll", "Korvanemain.exe", "Lib"}));
  EXPECT_EQ(NamesIn(Native("Lib")), (std::set<std::string>{"A.dll", "new.dll"}));
}

// Every failure leaves the archive, names the code and the engine's words, writes nothing
// outside the install folder, and still extracts the sound entries of the archive.
TEST_F(UnzipTest, FailuresKeepTheArchiveAndSayWhy) {
  const fs::path outside = prefix_.Path() / "drive_c";
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::string message;  // after "Unzip Error:"; empty: what the archive library says
    bool soundEntryExtracted;
    std::vector<std::pair<std::string, std::string>> intact = {};  // sound entries, landed whole
  };
  const std::string wrongPassword =
      std::to_string(DZ_ERR_PASSWORD | ZIP_ER_WRONGPASSWD << 8) + ": Wrong password for x.txt";
  const std::string crcError = std::to_string(DZ_ERR_READ_ENTRY | ZIP_ER_CRC << 8);
  const auto siblings = ManySiblings();
  const Case cases[] = {
      {"climbing out",
       [](const fs::path& a) {
         MakeRawZip(a, {{"../evil.txt", "x"}, {"ok.txt", "ok"}});
       },
       "3: Refused ..\\evil.txt: it would be written outside the extraction folder", true},
      {"climbing out from a sub-folder",
       [](const fs::path& a) {
         MakeRawZip(a, {{"sub/../../evil.txt", "x"}, {"ok.txt", "ok"}});
       },
       "3: Refused sub\\..\\..\\evil.txt: it would be written outside the extraction folder", true},
      {"climbing out with backslashes",
       [](const fs::path& a) {
         MakeRawZip(a, {{"..\\..\\evil.txt", "x"}, {"ok.txt", "ok"}});
       },
       "3: Refused ..\\..\\evil.txt: it would be written outside the extraction folder", true},
      {"absolute name",
       [&](const fs::path& a) {
         MakeRawZip(a, {{(outside / "evil.txt").string(), "x"}, {"ok.txt", "ok"}});
       },
       "3: Refused " + Backslashed(outside / "evil.txt") +
           ": it would be written outside the extraction folder",
       true},
      {"drive letter",
       [](const fs::path& a) {
         MakeRawZip(a, {{"C:\\evil.txt", "x"}, {"ok.txt", "ok"}});
       },
       "3: Refused C:\\evil.txt: it would be written outside the extraction folder", true},
      {"wrong password",
       [&](const fs::path& a) {
         // Traditional encryption checks a password by one byte of the entry's header, so
         // about one archive in 256 lets the wrong password through and fails on its data
         // instead. The entry changes until Info-ZIP's unzip, too, calls the password wrong.
         for (int attempt = 0;; ++attempt) {
           ASSERT_LT(attempt, 20);
           fs::remove(a);
           MakeZip(a.filename().string(), {{"x.txt", "secret " + std::to_string(attempt)}},
                   {"-P", "anders x"});
           const ToolRun test{
               {"unzip", "-qq", "-t", "-P", kPassword, "{archive}", "x.txt"}, {}, ReadFile(a)};
           if (RunArchiveTool(test).status == 82)  // nothing could be decrypted with it
             break;
         }
         AddToZip(a, "ok.txt", "ok");
       },
       wrongPassword, true},
      {"one of many encrypted entries decrypted together is damaged",
       [&](const fs::path& a) {
         auto entries = siblings;
         entries.push_back({"x.txt", NoiseBytes(48 * 1024, 4)});
         MakeZip(a.filename().string(), entries, {"-n", ".txt", "-P", kPassword});
         SpoilEntryData(a, "x.txt");
         AddToZip(a, "ok.txt", "ok");
       },
       crcError + ": Damaged entry x.txt: the archive is damaged or cut short", true, siblings},
      {"two damaged among them: the later in the archive is the one named",
       [&](const fs::path& a) {
         auto entries = siblings;
         entries.push_back({"x.txt", NoiseBytes(2 * 1024 * 1024, 5)});
         MakeZip(a.filename().string(), entries, {"-n", ".txt", "-P", kPassword});
         AddEncrypted(a, "y.txt", NoiseBytes(1024, 6));
         SpoilEntryData(a, "x.txt");
         SpoilEntryData(a, "y.txt");
         AddToZip(a, "ok.txt", "ok");
       },
       crcError + ": Damaged entry y.txt: the archive is damaged or cut short", true, siblings},
      {"truncated archive",
       [&](const fs::path& a) {
         MakeZip(a.filename().string(), {{"ok.txt", NoiseBytes(4096, 3)}});
         fs::resize_file(a, fs::file_size(a) / 2);
       },
       "", false},
      {"not an archive at all",
       [](const fs::path& a) { WriteFile(a, "just some text, long enough to look at it"); },
       std::to_string(DZ_ERR_OPEN_ARCHIVE | ZIP_ER_NOZIP << 8) +
           ": Cannot open archive C:\\KORVANEMAIN\\bad.zip: it is not a ZIP archive",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartAfresh();
    c.make(Native("bad.zip"));
    const std::string expected =
        c.message.empty() ? OpenFailure(Native("bad.zip"), "C:\\KORVANEMAIN\\bad.zip") : c.message;
    EXPECT_EQ(UnzipMessage(zip_, files_, "C:\\KORVANEMAIN\\bad.zip"), "Unzip Error:" + expected);
    EXPECT_TRUE(fs::exists(Native("bad.zip")));
    EXPECT_EQ(fs::exists(Native("ok.txt")), c.soundEntryExtracted);
    EXPECT_FALSE(fs::exists(outside / "evil.txt"));
    EXPECT_FALSE(fs::exists(prefix_.Path() / "evil.txt"));
    EXPECT_FALSE(fs::exists(Native("x.txt")));
    for (const auto& [name, data] : c.intact) EXPECT_EQ(ReadFile(Native(name)), data) << name;
    fs::remove(Native("bad.zip"));
  }
}

TEST_F(UnzipTest, DamagedEntryDataLeavesTheFileItWouldReplace) {
  WriteFile(Native("a.txt"), "before");
  const std::string data(64 * 1024, 'k');
  MakeZip("bad.zip", {{"a.txt", data}});
  // The local header of the only entry is 30 bytes plus its name; spoil what follows it.
  std::string bytes = ReadFile(Native("bad.zip"));
  for (std::size_t i = 30 + 5 + 10; i < 30 + 5 + 40; ++i) bytes[i] = static_cast<char>(~bytes[i]);
  WriteFile(Native("bad.zip"), bytes);

  const std::string message = UnzipMessage(zip_, files_, "C:\\KORVANEMAIN\\bad.zip");
  EXPECT_EQ(zip_.ErrCode(), DZ_ERR_READ_ENTRY);
  EXPECT_EQ(message, "Unzip Error:" + std::to_string(zip_.FullErrCode()) +
                         ": Damaged entry a.txt: the archive is damaged or cut short");
  EXPECT_EQ(ReadFile(Native("a.txt")), "before");
  EXPECT_TRUE(fs::exists(Native("bad.zip")));
  for (const auto& item : fs::directory_iterator(install_))  // no half-written leftovers
    EXPECT_NE(item.path().filename().string().rfind(".dz", 0), 0u) << item.path();
}

TEST_F(UnzipTest, FailuresBeforeTheEngineRunsAreFailures) {
  struct Case {
    const char* what;
    std::string archive;
    std::string dllDirectory;
    std::string message;
  };
  MakeZip("main.zip", {{"a.txt", "a"}});
  // With an expected digest the engine is looked for in DLLDirectory only.
  const std::string missingEngine = "10: Cannot load the extraction engine ";
  const Case cases[] = {
      {"missing archive", "C:\\KORVANEMAIN\\gone.zip", "C:\\KORVANEMAIN\\",
       std::to_string(DZ_ERR_OPEN_ARCHIVE | ZIP_ER_NOENT << 8) +
           ": Cannot open archive C:\\KORVANEMAIN\\gone.zip: it does not exist"},
      {"folder on no drive", "Q:\\main.zip", "C:\\KORVANEMAIN\\",
       "2: The extraction folder Q:\\ does not exist"},
      {"no engine in the folder", "C:\\KORVANEMAIN\\main.zip", "C:\\",
       missingEngine + "C:\\DelZip179.dll: it does not exist"},
      {"no engine folder named", "C:\\KORVANEMAIN\\main.zip", "",
       missingEngine + "DelZip179.dll: it does not exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    zip_.SetDLLDirectory(c.dllDirectory);
    EXPECT_EQ(UnzipMessage(zip_, files_, c.archive), "Unzip Error:" + c.message);
  }
  EXPECT_TRUE(fs::exists(Native("main.zip")));
  EXPECT_FALSE(fs::exists(Native("a.txt")));
}

TEST_F(UnzipTest, AnEmptyArchiveExtractsNothingAndGoes) {
  WriteFile(Native("leeg.zip"), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  EXPECT_EQ(UnzipMessage(zip_, files_, "C:\\KORVANEMAIN\\leeg.zip"), "");
  EXPECT_FALSE(fs::exists(Native("leeg.zip")));
  EXPECT_EQ(progress_, (std::vector<Progress>{{0, 101}, {0, 0}, {0, 101}}));
}

// Entries are written side by side; a handler's error stops them all, leaves no file half
// written, and comes out of Unzip once the engine has gone.
TEST_F(UnzipTest, AnErrorOfAProgressHandlerStopsEveryWriter) {
  // Far more entries than the writers of a large machine hold at once (sixteen writers
  // of four), so that some are never begun, however the threads are scheduled.
  constexpr int kEntries = 160;
  std::vector<std::pair<std::string, std::string>> entries;
  for (int i = 0; i < kEntries; ++i)
    entries.push_back({std::string("f").append(std::to_string(i)), NoiseBytes(200 * 1024, i)});
  MakeZip("main.zip", entries, {"-P", kPassword});
  zip_.OnTotalProgress = [](TZipMaster&, std::int64_t, std::int32_t perCent) {
    if (perCent > 0 && perCent <= 100) throw EFCreateError("window gone");
  };
  EXPECT_THROW(Unzip(zip_, files_, "C:\\KORVANEMAIN\\main.zip"), EFCreateError);
  EXPECT_TRUE(fs::exists(Native("main.zip")));
  int complete = 0;
  for (const auto& [name, data] : entries) {
    if (!fs::exists(Native(name))) continue;
    EXPECT_EQ(ReadFile(Native(name)), data) << name;
    ++complete;
  }
  EXPECT_LT(complete, kEntries);
  for (const auto& item : fs::directory_iterator(install_))
    EXPECT_NE(item.path().filename().string().rfind(".dz", 0), 0u) << item.path();
}

// An archive that cannot be deleted once it is extracted (another program holds it) stays,
// and Unzip says nothing of it.
TEST_F(UnzipTest, AnArchiveThatCannotBeDeletedStaysInSilence) {
  MakeZip("main.zip", {{"a.txt", "a"}});
  HoldAgainstDeletion(Native("main.zip"));
  EXPECT_EQ(UnzipMessage(zip_, files_, "C:\\KORVANEMAIN\\main.zip"), "");
  EXPECT_EQ(ReadFile(Native("a.txt")), "a");
  EXPECT_TRUE(fs::exists(Native("main.zip")));
}

}  // namespace
}  // namespace setup::test
