// Downloads through peers nobody here wrote: a real forward proxy and a real static
// web server, both started on loopback for the test.
#include <gtest/gtest.h>

#include "support/FixtureChecks.h"
#include "support/Peers.h"
#include "transfer/GetFile.h"
#include "unit/http/DownloadFixture.h"
#include "unit/http/ScriptedServer.h"
#include "unit/http/WorkRecorder.h"

namespace setup::test {
namespace {

using PeersTest = DownloadTest;

// What tinyproxy forwards to the download server: the proxy rewrites the request to
// origin form and adds headers of its own, so only ours are checked.
TEST_F(PeersTest, DownloadThroughTinyproxy) {
  SETUP_REQUIRE_PEER(HavePeerProgram("tinyproxy"), "tinyproxy");
  ScriptedServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\nvia a proxy."}});
  TinyProxy proxy;
  ASSERT_TRUE(proxy.Started()) << proxy.Log();

  http_.ProxyParams.ProxyServer = "127.0.0.1";
  http_.ProxyParams.ProxyPort = proxy.Port();
  GetFile(http_, files_, server.BaseUrl(), "main.zip", kLocalPath);

  EXPECT_EQ(ReadFile(LocalFile()), "via a proxy.");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string& request = requests[0].bytes;
  EXPECT_TRUE(request.starts_with("GET /catalogus/korvane/main.zip HTTP/1.")) << request;
  for (const std::string& line :
       {"Host: 127.0.0.1:" + std::to_string(server.Port()), std::string("Accept: text/html, */*"),
        std::string("Accept-Encoding: identity"),
        "User-Agent: " + std::string(kDownloadUserAgent)}) {
    EXPECT_NE(request.find("\r\n" + line + "\r\n"), std::string::npos) << line << " in\n"
                                                                       << request;
  }
  EXPECT_EQ(request.find("Authorization"), std::string::npos) << request;
}

// python's server answers in HTTP/1.0 and hangs up after each file; the second
// download must notice and connect again.
TEST_F(PeersTest, DownloadsFromPythonStaticServer) {
  SETUP_REQUIRE_PEER(HavePeerProgram("python3"), "python3");
  TempDir site;
  std::filesystem::create_directories(site / "catalogus" / "korvane");
  std::string archive;
  for (int i = 0; archive.size() < 300000; ++i) archive += std::to_string(i * 7919) + ',';
  WriteFile(site / "catalogus" / "korvane" / "main.zip", archive);
  WriteFile(site / "catalogus" / "korvane" / "upgrade.zip", "upgrade");
  StaticServer server(site.Path());
  ASSERT_TRUE(server.Started());
  const std::string baseUrl =
      "http://127.0.0.1:" + std::to_string(server.Port()) + "/catalogus/korvane/";

  WorkRecorder recorder(http_);
  GetFile(http_, files_, baseUrl, "main.zip", kLocalPath);
  EXPECT_EQ(ReadFile(LocalFile()), archive);
  const std::string size = std::to_string(archive.size());
  EXPECT_EQ(recorder.Events(), "begin " + size + ";work " + size + ";end");

  GetFile(http_, files_, baseUrl, "upgrade.zip", "C:\\KORVANEMAIN\\upgrade.zip");
  EXPECT_EQ(ReadFile(InstallFolder() / "upgrade.zip"), "upgrade");

  try {
    GetFile(http_, files_, baseUrl, "data.zip", "C:\\KORVANEMAIN\\data.zip");
    ADD_FAILURE() << "a missing file was downloaded";
  } catch (const EIdHTTPProtocolException& error) {
    EXPECT_EQ(error.Message(), "HTTP/1.0 404 File not found");
  }
  EXPECT_EQ(ReadFile(InstallFolder() / "data.zip"), "");
}

}  // namespace
}  // namespace setup::test
