// Every name compared without regard to case, under a Turkish locale: there the C
// library's toupper('i') is 'i' and tolower('I') is 'I', so a comparison that follows
// the locale no longer takes "I" and "i" for one letter.
#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <map>

#include "EngineDigest.h"
#include "ZipFixture.h"
#include "install/InstallSteps.h"
#include "platform/base/FileSystem.h"
#include "platform/base/NoCase.h"
#include "platform/gettext/IgnoreRules.h"
#include "platform/http/CookieJar.h"
#include "platform/http/IdHTTP.h"
#include "platform/inifile/IniFile.h"
#include "platform/log/LogFolder.h"
#include "platform/registry/Registry.h"
#include "platform/view/DriveList.h"
#include "support/TempDir.h"
#include "transfer/EngineCheck.h"
#include "transfer/Unzip.h"
#include "unit/http/ScriptedServer.h"

namespace fs = std::filesystem;

namespace setup::test {
namespace {

// Sets the Turkish locale for one test and puts the former one back.
template <typename Base>
class UnderTurkishLocale : public Base {
 protected:
  void SetUp() override {
    saved_ = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "tr_TR.UTF-8"), nullptr)
        << "the tr_TR.UTF-8 locale is missing: scripts/install-deps.sh generates it";
    // Proof that the locale has the case rules this test is about. The functions are
    // called through pointers: the compiler assumes the C locale's results of its own
    // toupper and tolower and would fold the comparisons.
    int (*const volatile upper)(int) = std::toupper;
    int (*const volatile lower)(int) = std::tolower;
    ASSERT_EQ(upper('i'), 'i');
    ASSERT_EQ(lower('I'), 'I');
  }
  void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }

 private:
  std::string saved_ = "C";
};

class CaseRule : public UnderTurkishLocale<::testing::Test> {
 protected:
  fs::path DriveC() const { return prefix_.Path() / "drive_c"; }

  TempDir prefix_;
  bool made_ = (MakePrefix(prefix_.Path()), true);
};

// The files below a folder, as "relative/path" -> contents.
std::map<std::string, std::string> Files(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), folder).generic_string()] = ReadFile(entry.path());
  return files;
}

TEST_F(CaseRule, SettingsFileFindsItsSectionAndKeyInAnyCase) {
  WriteFile(DriveC() / "KORVANEMAIN" / "SETUP.INI",
            "[Setup]\r\nTAAL=NLB\r\nData_Directory=C:\\OLD\r\n");
  const FileSystem files(prefix_.Path());
  TIniFile ini(files, "C:\\KORVANEMAIN\\SETUP.INI");
  ini.WriteString("SETUP", "DATA_DIRECTORY", "C:\\KORVANEMAIN\\DATA");
  EXPECT_EQ(ReadFile(DriveC() / "KORVANEMAIN" / "SETUP.INI"),
            "[Setup]\r\nTAAL=NLB\r\nDATA_DIRECTORY=C:\\KORVANEMAIN\\DATA\r\n");
  EXPECT_EQ(WithProfileString("[instellingen]\r\nTAAL=NLB\r\n", "INSTELLINGEN", "taal", "FRB"),
            "[instellingen]\r\ntaal=FRB\r\n");
}

TEST_F(CaseRule, RegistryFindsKeysAndValuesInAnyCase) {
  const std::string hive =
      "WINE REGISTRY Version 2\n\n"
      "[Software\\\\Korvane\\\\Instellingen] 1700000000\n"
      "\"Directory\"=\"C:\\\\KORVANEMAIN\"\n\n";
  WriteFile(prefix_ / "user.reg", hive);
  const FileSystem files(prefix_.Path());
  TRegistry registry(files);
  registry.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(registry.OpenKey("SOFTWARE\\KORVANE\\INSTELLINGEN", true));
  EXPECT_EQ(registry.ReadString("DIRECTORY"), "C:\\KORVANEMAIN");
  EXPECT_EQ(ReadFile(prefix_ / "user.reg"), hive);  // no second key
}

TEST_F(CaseRule, PathsAndDriveLettersMatchInAnyCase) {
  fs::create_directories(prefix_ / "dosdevices");
  WriteFile(prefix_ / "drive_i" / "Print" / "print.dll", "x");
  fs::create_directory_symlink(prefix_ / "drive_i", prefix_ / "dosdevices" / "i:");
  const FileSystem files(prefix_.Path());
  ASSERT_EQ(files.FixedDrives().size(), 2u);  // C: and i:
  EXPECT_EQ(files.FixedDrives()[1].letter, 'I');
  EXPECT_EQ(files.ToNative("i:\\PRINT\\PRINT.DLL"),
            fs::weakly_canonical(prefix_ / "drive_i" / "Print" / "print.dll"));
  EXPECT_EQ(InstallFolder('i'), "I:\\KORVANEMAIN\\");
  EXPECT_EQ(DriveList({'C', 'I'}, 'i').Drive(), 'I');
}

TEST_F(CaseRule, LogFolderExpandsEnvironmentNamesInAnyCase) {
  const std::string user = WineUserName();
  ASSERT_FALSE(user.empty());
  WriteFile(prefix_ / "user.reg",
            "WINE REGISTRY Version 2\n\n[Environment] 1700000000\n"
            "\"TEMP\"=\"%userprofile%\\\\Logboek\"\n\n");
  const fs::path logs = DriveC() / "users" / user / "Logboek";
  fs::create_directories(logs);
  EXPECT_EQ(SetupLogFolder(FileSystem(prefix_.Path())), fs::weakly_canonical(logs));
}

TEST_F(CaseRule, TranslatorIgnoreRulesMatchClassAndPropertyNamesInAnyCase) {
  IgnoreRules rules;
  rules.IgnoreClass("TRADIOBUTTON");
  rules.IgnoreClassProperty("TLABEL", "CAPTION");
  EXPECT_TRUE(rules.IgnoresObject({"TRadioButton", "TButtonControl", "TWinControl"}));
  EXPECT_TRUE(rules.IgnoresProperty({"TLabel", "TCustomLabel"}, "Caption", false));
  EXPECT_FALSE(rules.IgnoresProperty({"TLabel", "TCustomLabel"}, "Hint", false));
}

class StringStream : public TStream {
 public:
  void WriteBuffer(const void* data, std::size_t size) override {
    bytes.append(static_cast<const char*>(data), size);
  }
  std::string bytes;
};

// The header names the client reads itself, and the host its cookies belong to.
TEST_F(CaseRule, HttpHeaderNamesAndHostsMatchInAnyCase) {
  ScriptedServer server({{"HTTP/1.1 200 OK\r\nSET-COOKIE: id=1\r\nCONNECTION: CLOSE\r\n"
                          "Content-Length: 2\r\n\r\nok",
                          ScriptedReply::After::KeepOpen},
                         {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}});
  TIdHTTP http;
  StringStream body;
  http.Get(server.BaseUrl() + "a", body);
  http.Get(server.BaseUrl() + "b", body);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].connection, 2);  // the first answer closed its connection
  EXPECT_NE(requests[1].bytes.find("\r\nCookie: id=1\r\n"), std::string::npos);
  CookieJar jar;
  jar.Store("WIKI.EXAMPLE", "id=1");
  EXPECT_EQ(jar.CookieHeader("wiki.example"), "id=1");
}

using EngineCaseRule = UnderTurkishLocale<ZipFixture>;

// The engine module runs in this process, so under the same locale.
TEST_F(EngineCaseRule, ExtractionReplacesFilesAndFoldersWhoseNamesDifferInCase) {
  const std::string digest = AsciiUpperText(build::kEngineDigest);
  EXPECT_NO_THROW(VerifyEngine(files_, "C:\\KORVANEMAIN\\DelZip179.dll", digest));
  zip_.SetEngineDigest(digest);
  WriteFile(Native("print.dll"), "old");
  WriteFile(Native("lib/info.txt"), "old");
  MakeZip("upgrade.zip", {{"PRINT.DLL", "new"}, {"LIB/INFO.TXT", "new"}});
  Unzip(zip_, files_, "C:\\KORVANEMAIN\\upgrade.zip");
  auto files = Files(install_);
  EXPECT_EQ(files.erase("DelZip179.dll"), 1u);
  EXPECT_EQ(files,
            (std::map<std::string, std::string>{{"lib/info.txt", "new"}, {"print.dll", "new"}}));
}

}  // namespace
}  // namespace setup::test
