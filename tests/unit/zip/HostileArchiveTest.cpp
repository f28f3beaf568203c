// Archives made to subvert the extraction, built at test time with Python's zipfile
// (archives/), Info-ZIP zip, libzip and a few hand-set bytes. Each says what failed, leaves the
// files it would have replaced as they were, and never gets any module but the verified engine
// loaded: a module that marks a file when loaded stands ready to be run at every turn.
#include <gtest/gtest.h>
#include <zip.h>

#include <functional>
#include <set>

#include "ArchiveTool.h"
#include "EngineDigest.h"
#include "HostileArchiveTest.h"
#include "engine/DelZipEngine.h"
#include "engine/FolderTree.h"
#include "platform/base/Exception.h"
#include "transfer/EngineCheck.h"
#include "transfer/Unzip.h"

namespace fs = std::filesystem;

namespace setup::test {

TempDir* HostileArchiveTest::modules_ = nullptr;

namespace {

std::string Code(int shortCode, int zipError) {
  return std::to_string(shortCode | zipError << 8);
}

// Writes archive with one of the scripts in archives/, given words after its path.
void ArchiveScript(const fs::path& archive, const std::string& script,
                   const std::vector<std::string>& words = {}) {
  ToolRun run{{"python3", script, "{archive}"}, {}, std::nullopt};
  run.argv.insert(run.argv.end(), words.begin(), words.end());
  const ToolResult made = RunArchiveTool(run);
  ASSERT_EQ(made.status, 0) << script;
  ASSERT_TRUE(made.archive) << script;
  WriteFile(archive, *made.archive);
}

TEST_F(HostileArchiveTest, EachHostileArchiveFailsAndChangesNothingItShouldNot) {
  const std::string marker = ReadFile(MarkerModule());
  auto withEngineNamed = [&](const std::string& name) {
    return [this, &marker, name] {
      MakeRawZip(Native("bad.zip"), {{"ok.txt", "ok"}, {name, marker}});
    };
  };
  auto understated = [this](const std::string& method) {
    return [this, method] {
      WriteFile(Native("big.txt"), "before");
      ArchiveScript(Native("bad.zip"), "understated.py", {method});
    };
  };
  const std::string tooLong =
      "Unzip Error:" + Code(DZ_ERR_READ_ENTRY, ZIP_ER_INCONS) +
      ": Damaged entry big.txt: it holds more than the 10 bytes it declares";
  auto bigKept = [this] {
    EXPECT_EQ(ReadFile(Native("big.txt")), "before");
    for (const auto& item : fs::directory_iterator(install_))  // no half-written leftovers
      EXPECT_NE(item.path().filename().string().rfind(".dz", 0), 0u) << item.path();
  };
  struct Case {
    std::string what;
    std::function<void()> make;  // writes bad.zip and what it must not spoil
    std::string message;
    std::function<void()> onDisk;
  };
  std::vector<Case> cases = {
      {"the engine's name in another case, by Info-ZIP zip",
       [this, &marker] {
         MakeZip("bad.zip", {{"ok.txt", "ok"}, {"delzip179.DLL", marker}});
       },
       "Unzip Error:3: Refused delzip179.DLL: it would replace the extraction engine",
       [this] {
         EXPECT_EQ(ReadFile(Native("ok.txt")), "ok");
         EXPECT_FALSE(NamesIn(install_).contains("delzip179.DLL"));
       }},
      {"the engine's own name", withEngineNamed("DelZip179.dll"),
       "Unzip Error:3: Refused DelZip179.dll: it would replace the extraction engine",
       [this] { EXPECT_EQ(ReadFile(Native("ok.txt")), "ok"); }},
      {"the engine's name behind a dot folder", withEngineNamed("./DELZIP179.dll"),
       "Unzip Error:3: Refused .\\DELZIP179.dll: it would replace the extraction engine",
       [this] { EXPECT_FALSE(NamesIn(install_).contains("DELZIP179.dll")); }},
      {"declared size smaller than the stored data", understated("store"), tooLong, bigKept},
      {"overlapping entries", [this] { ArchiveScript(Native("bad.zip"), "overlapping.py"); },
       "Unzip Error:" + Code(DZ_ERR_OPEN_ARCHIVE, ZIP_ER_INCONS) +
           ": Refused archive C:\\KORVANEMAIN\\bad.zip: entries a000.txt and a001.txt share "
           "their data",
       [this] { EXPECT_FALSE(fs::exists(Native("a000.txt"))); }},
      {"partly overlapping entries",
       [this] { ArchiveScript(Native("bad.zip"), "part-overlap.py"); },
       "Unzip Error:" + Code(DZ_ERR_OPEN_ARCHIVE, ZIP_ER_INCONS) +
           ": Refused archive C:\\KORVANEMAIN\\bad.zip: entries a.txt and b.txt share their "
           "data",
       [this] {
         EXPECT_FALSE(fs::exists(Native("a.txt")));
         EXPECT_FALSE(fs::exists(Native("b.txt")));
       }},
      {"AES with a wrong password",
       [this] {
         MakeRawZip(Native("bad.zip"), {{"s.txt", "secret", ZIP_EM_AES_256},
                                        {"ok.txt", "ok"},
                                        {"t.txt", "t", ZIP_EM_AES_128}});
         zip_.SetPassword("anders");
       },
       "Unzip Error:" + Code(DZ_ERR_PASSWORD, ZIP_ER_WRONGPASSWD) + ": Wrong password for t.txt",
       [this] {
         EXPECT_FALSE(fs::exists(Native("s.txt")));
         EXPECT_FALSE(fs::exists(Native("t.txt")));
         EXPECT_EQ(ReadFile(Native("ok.txt")), "ok");
       }},
  };
  for (const std::string& method : CompressionMethods())
    cases.push_back({"declared size smaller than the " + method + " data", understated(method),
                     tooLong, bigKept});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(Native("ok.txt"));
    zip_.SetPassword(kPassword);
    c.make();
    progress_.clear();
    EXPECT_EQ(Run("bad.zip"), c.message);
    EXPECT_TRUE(fs::exists(Native("bad.zip")));
    c.onDisk();
    for (const Progress& p : progress_)
      EXPECT_TRUE((p.perCent >= 0 && p.perCent <= 100) || (p.perCent == 101 && p.totalSize == 0))
          << p.perCent;
    zip_.SetPassword(kPassword);
    ExpectTheVerifiedEngineOnly();
    fs::remove(Native("bad.zip"));
  }
}

// Whatever lies in the engine's place when an operation loads it is checked in the same
// act: the file verified after its download may be replaced at any moment after.
TEST_F(HostileArchiveTest, AnEngineSwappedAfterItsCheckIsNeverLoaded) {
  VerifyEngine(files_, "C:\\KORVANEMAIN\\DelZip179.dll", build::kEngineDigest);
  MakeZip("main.zip", {{"a.txt", "a"}});
  InstallEngine(MarkerModule());
  EXPECT_EQ(Run("main.zip"),
            "Unzip Error:12: The extraction engine C:\\KORVANEMAIN\\DelZip179.dll is not the "
            "expected one");
  EXPECT_FALSE(fs::exists(Native("a.txt")));
  EXPECT_TRUE(fs::exists(Native("main.zip")));
  EXPECT_FALSE(fs::exists(Marker()));
  InstallEngine(SETUP_ENGINE_FILE);
  ExpectTheVerifiedEngineOnly();
}

TEST_F(HostileArchiveTest, DeepFoldersDifferingOnlyInCaseBecomeOneChain) {
  ArchiveScript(Native("deep.zip"), "deep.py");
  EXPECT_EQ(Run("deep.zip"), "");
  fs::path folder = LongPath(install_);
  for (int level = 0; level < 120; ++level) {
    std::set<std::string> inside = NamesIn(folder);
    inside.erase("DelZip179.dll");  // beside the first folder
    ASSERT_EQ(inside.size(), 1u) << folder;
    folder /= *inside.begin();
  }
  EXPECT_EQ(NamesIn(folder).size(), 40u);
  EXPECT_EQ(ReadFile(folder / "f39.txt"), "39");
}

// The folder cache holds each folder's own name once, not a path per level and spelling:
// what it holds stays in proportion to the names it was given, however deep.
TEST(FolderTreeTest, HoldsNamesInProportionToTheEntries) {
  TempDir base;
  engine::FolderTree tree(base.Path().string());
  std::size_t given = 0;
  const std::string parts[] = {"map", "MAP", "Map", "mAp"};
  for (int entry = 0; entry < 40; ++entry) {
    engine::FolderTree::Folder folder = engine::FolderTree::kBase;
    for (int level = 0; level < 200; ++level) {
      const std::string& part = parts[(entry + level) % 4];
      given += part.size() + 1;
      ASSERT_EQ(tree.Enter(folder, part), 0);
    }
    tree.Add(folder, std::string("f").append(std::to_string(entry)));
  }
  EXPECT_LE(tree.HeldCharacters(), 2 * 200 * 6 + 40 * 8);
  EXPECT_LT(tree.HeldCharacters(), given / 10);
}

}  // namespace
}  // namespace setup::test
