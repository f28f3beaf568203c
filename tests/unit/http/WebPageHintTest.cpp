// A captive portal or filtering proxy that answers 200 with a web page in place of
// main.zip or the engine: the extraction or engine check that fails on it says so,
// rather than leaving the user with an archive or digest error.
#include <gtest/gtest.h>

#include "platform/base/Exception.h"
#include "platform/zip/ZipMaster.h"
#include "transfer/EngineCheck.h"
#include "transfer/Unzip.h"
#include "transfer/WebPageHint.h"
#include "unit/http/DownloadFixture.h"

namespace setup::test {
namespace {

// Appended on a line of its own to a failure message when the failing file looks like a web page;
// the cases below check both that it is there and that it is not.
const std::string kHint =
    "\nThe server, or a proxy or captive portal in between, sent a web page instead of this "
    "file.";

TEST(WebPageHint, PagesAreToldFromFiles) {
  // Each pair is a text and whether StartsLikeWebPage must call it a page: a byte-order mark and
  // blanks before the tag are passed over and the tag's case does not matter, while text before
  // the tag, a cut-off tag, an archive or executable header, or empty text is no page.
  const std::pair<std::string, bool> cases[] = {
      {"<!DOCTYPE html><html><body>Log in to the hotel network</body></html>", true},
      {"\xEF\xBB\xBF\r\n  <html lang=\"nl\">", true},
      {"<HEAD><TITLE>Blocked</TITLE>", true},
      {"<!-- portal --><div>", true},
      {"<script>location='/login'</script>", true},
      {std::string("PK\x03\x04", 4) + "<html>", false},
      {"\x7f"
       "ELF<html>",
       false},
      {"", false},
      {"<htm", false},
      {"text <html>", false},
  };
  for (const auto& [text, page] : cases) EXPECT_EQ(StartsLikeWebPage(text), page) << text;
}

class WebPageInsteadOfFileTest : public DownloadTest {
 protected:
  // Runs step and returns the message of the Exception it throws, or an empty string when it
  // returns normally, so that expectations compare plain text.
  std::string Failure(const std::function<void()>& step) {
    try {
      step();
      return "";
    } catch (const Exception& error) {
      return error.Message();
    }
  }
};

TEST_F(WebPageInsteadOfFileTest, EngineCheckAndExtractionSaySo) {
  const std::string page = "<!doctype html>\n<title>Wi-Fi login</title>";
  const std::string digest(64, '0');
  // Each round writes either a web page or a file that is not one to the same place, so the base
  // message must stay the same and only the hint may differ.
  for (const bool isPage : {true, false}) {
    WriteFile(InstallFolder() / "DelZip179.dll", isPage ? page
                                                        : std::string("\x7f"
                                                                      "ELF..."));
    EXPECT_EQ(
        Failure([&] { VerifyEngine(files_, "C:\\KORVANEMAIN\\DelZip179.dll", digest); }),
        "De gedownloade uitpakmodule is niet de verwachte." + (isPage ? kHint : std::string()));

    // The file that is no page starts like a zip archive but is damaged, so extraction fails
    // without being taken for a web page.
    WriteFile(LocalFile(), isPage ? page : std::string("PK\x05\x06 damaged", 12));
    TZipMaster zip(files_);
    zip.SetDLLDirectory("C:\\KORVANEMAIN\\");
    const std::string message = Failure([&] { Unzip(zip, files_, kLocalPath); });
    EXPECT_TRUE(message.starts_with("Unzip Error:")) << message;
    EXPECT_EQ(message.ends_with(kHint), isPage) << message;
    // Besides the ending, no other part of the message may speak of a web page when the file is
    // not one.
    EXPECT_EQ(message.find("web page") != std::string::npos, isPage) << message;
  }
}

}  // namespace
}  // namespace setup::test
