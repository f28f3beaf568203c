// Settings files with the line ends and blanks Windows' reader knows, after Setup wrote
// a key: Windows' own private profile API under Wine reads the key written and every
// other key as they were.
#include "e2e/wine/WineHarness.h"
#include "platform/inifile/IniFile.h"
#include "support/TempDir.h"

namespace setup::test {
namespace {

class SettingsReadBack : public WineHarness {};

TEST_F(SettingsReadBack, WindowsReadsWhatTheWriterSees) {
  struct Case {
    const char* what;
    std::string before;
    const char* key;
    const char* value;
    const char* taal;           // as Windows reads it afterwards
    const char* dataDirectory;  // as Windows reads it afterwards
  };
  const Case cases[] = {
      {"a lone CR between two keys", "[SETUP]\r\nTAAL=NLB\rDATA_DIRECTORY=C:\\USER\r\n", "TAAL",
       "FRB", "FRB", "C:\\USER"},
      {"a lone CR before the key written", "[SETUP]\r\nDATA_DIRECTORY=C:\\USER\rTAAL=NLB", "TAAL",
       "FRB", "FRB", "C:\\USER"},
      {"form feed and vertical tab around names and values",
       "\f[SETUP]\v\r\n\vTAAL\f=NLB\r\nDATA_DIRECTORY=\fC:\\USER\v\r\n", "TAAL", "FRB", "FRB",
       "C:\\USER"},
      {"mixed line ends", "[SETUP]\nDATA_DIRECTORY=C:\\USER\r\r\nTAAL=NLB\r", "DATA_DIRECTORY",
       "D:\\GEGEVENS\\DATA", "NLB", "D:\\GEGEVENS\\DATA"},
      {"sections behind lone CRs", "[X]\rTAAL=XX\r[SETUP]\rDATA_DIRECTORY=C:\\USER\r", "TAAL",
       "FRB", "FRB", "C:\\USER"},
  };
  const FileSystem files(Drive('c').parent_path());
  std::filesystem::create_directories(SettingsFile().parent_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(SettingsFile(), c.before);
    TIniFile(files, "C:\\KORVANEMAIN\\SETUP.INI").WriteString("SETUP", c.key, c.value);
    const auto read = ReadBack('C');
    EXPECT_EQ(read.at("TAAL"), c.taal);
    EXPECT_EQ(read.at("DATA_DIRECTORY"), c.dataDirectory);
  }
}

}  // namespace
}  // namespace setup::test
