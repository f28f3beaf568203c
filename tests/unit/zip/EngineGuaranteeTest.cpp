// What keeps the archive from writing over the verified engine, whatever lies in its place.
#include "EngineGuaranteeTest.h"

#include <gtest/gtest.h>

#include <set>

#include "EngineDigest.h"
#include "engine/DelZipEngine.h"
#include "platform/zip/EngineLibrary.h"

namespace fs = std::filesystem;

namespace setup::test {
namespace {

// The engine's messages during one extraction.
struct Messages {
  std::vector<std::string> texts;
  // Matches the engine's message callback: context is the Messages placed in the callbacks, and
  // each text is appended in arrival order.
  static int Add(void* context, std::int32_t, const char* text) {
    static_cast<Messages*>(context)->texts.push_back(text);
    return 0;
  }
};

}  // namespace

// Loads a verified copy of the engine from an ENGINE folder beside install_, so the install folder
// can be emptied and arranged freely. It then extracts into that folder an archive holding two
// case variants of the engine's name plus ok.txt, naming the engine's file as the one to keep.
void EngineGuaranteeTest::ExpectEngineNamesRefused(const std::function<void()>& arrange) {
  const fs::path elsewhere = install_.parent_path() / "ENGINE";
  fs::create_directories(elsewhere);
  WriteFile(elsewhere / "DelZip179.dll", ReadFile(SETUP_ENGINE_FILE));
  {
    EngineLibrary engine;
    ASSERT_EQ(engine.Load(files_, "C:\\ENGINE\\", build::kEngineDigest), 0) << engine.Error();
    fs::remove_all(install_);
    fs::create_directories(install_);
    arrange();
    // The snapshot is taken after arrange, so whatever it put in place, or its absence, must
    // survive the extraction.
    const std::set<std::string> before = NamesIn(install_);
    const fs::path archive = prefix_.Path() / "a.zip";
    MakeRawZip(archive, {{"delzip179.DLL", "evil"}, {"DELZIP179.dll", "evil"}, {"ok.txt", "ok"}});
    Messages messages;
    dz_callbacks callbacks{};
    callbacks.context = &messages;
    callbacks.message = &Messages::Add;
    const std::string keepPath = EnginePathText(install_ / "DelZip179.dll");
    const std::string base = EnginePathText(install_), path = EnginePathText(archive);
    const dz_extract_request request{path.c_str(),
                                     "a.zip",
                                     base.c_str(),
                                     nullptr,
                                     DZ_OPT_DIR_NAMES | DZ_OPT_OVERWRITE | DZ_OPT_KEEP_FILE,
                                     keepPath.c_str()};
    // The whole extraction reports an unsafe name, with one message per refused entry, while
    // ok.txt is still written.
    EXPECT_EQ(DZ_SHORT_CODE(engine.Extract()(&request, &callbacks)), DZ_ERR_UNSAFE_NAME);
    EXPECT_EQ(messages.texts,
              (std::vector<std::string>{
                  "Refused delzip179.DLL: it would replace the extraction engine",
                  "Refused DELZIP179.dll: it would replace the extraction engine"}));
    std::set<std::string> after = NamesIn(install_);
    // ok.txt is the only name the extraction may add.
    after.erase("ok.txt");
    EXPECT_EQ(after, before);
    EXPECT_EQ(ReadFile(Native("ok.txt")), "ok");
  }
  fs::remove_all(elsewhere);
}

namespace {

// No entry may write over the engine's file, however the archive spells its name and
// whatever lies at its place.
TEST_F(EngineGuaranteeTest, AnEntryNamedLikeTheEngineIsRefusedWhateverLiesThere) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  // Either the engine's real file lies at its place, or nothing is there at all.
  const Case cases[] = {
      {"the engine file",
       [this] { WriteFile(Native("DelZip179.dll"), ReadFile(SETUP_ENGINE_FILE)); }},
      {"no file", [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectEngineNamesRefused(c.arrange);
  }
}

}  // namespace
}  // namespace setup::test
