// What an extraction killed part-way leaves in the install folder under Windows: a second
// run of this test program extracts and is ended by TerminateProcess in the middle of an
// entry; the next extraction clears away its temporary files, and only them.
#include <windows.h>
// The file system component has a DeleteFile of its own.
#undef DeleteFile

#include <gtest/gtest.h>

#include <set>

#include "ZipFixture.h"

namespace fs = std::filesystem;

namespace setup::test {
namespace {

using LocalFilesTest = ZipFixture;

constexpr wchar_t kChild[] = L"SETUP_ZIP_KILLED_CHILD";

bool IsOurTemporary(const std::string& name) {
  return name.rfind(".dz", 0) == 0 && name.find('-') != std::string::npos;
}

// Our temporary files below the install folder (relative names); the child may be making
// the folders afresh meanwhile.
std::set<std::string> Temporaries(const fs::path& install) {
  std::set<std::string> found;
  for (const char* folder : {"", "DATA"}) {
    try {
      for (const std::string& name : NamesIn(install / folder))
        if (IsOurTemporary(name)) found.insert((fs::path(folder) / name).string());
    } catch (const std::exception&) {
    }
  }
  return found;
}

// Ends the child however the test leaves.
struct EndedChild {
  PROCESS_INFORMATION process{};
  ~EndedChild() {
    if (!process.hProcess) return;
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
};

TEST_F(LocalFilesTest, LeftoversOfAKilledExtractionGoWhenTheNextStarts) {
  if (GetEnvironmentVariableW(kChild, nullptr, 0) != 0) {
    // The child: once the entries are being written, the extraction stands still until the
    // process is ended.
    fs::create_directories(Native("DATA"));
    MakeRawZip(Native("big.zip"), {{"one.bin", std::string(64 << 20, '1')},
                                   {"DATA/two.bin", std::string(64 << 20, '2')}});
    zip_.OnTotalProgress = [](TZipMaster&, std::int64_t, std::int32_t perCent) {
      if (perCent > 0 && perCent < 100) Sleep(INFINITE);
    };
    UnzipMessage(zip_, files_, "C:\\KORVANEMAIN\\big.zip");
    return;
  }
  wchar_t self[MAX_PATH * 2];
  GetModuleFileNameW(nullptr, self, MAX_PATH * 2);
  std::wstring command = L"\"" + std::wstring(self) +
                         L"\" --gtest_filter=LocalFilesTest.LeftoversOfAKilledExtraction*";
  SetEnvironmentVariableW(kChild, L"1");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  std::set<std::string> left;
  {
    EndedChild child;
    const bool started = CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                        nullptr, &startup, &child.process);
    SetEnvironmentVariableW(kChild, nullptr);
    ASSERT_TRUE(started) << GetLastError();
    // Until the child's writers have begun (a bound, not a measure: the child waits for
    // ever once they have).
    for (int round = 0; round < 6000 && left.empty(); ++round) {
      if (WaitForSingleObject(child.process.hProcess, 10) == WAIT_OBJECT_0) break;
      left = Temporaries(install_);
    }
  }
  ASSERT_FALSE(left.empty());
  left = Temporaries(install_);

  // Not ours to take: another name, and files of a process still running (this one).
  const std::string running = ".dz" + std::to_string(GetCurrentProcessId());
  WriteFile(Native(".dzkept"), "k");
  WriteFile(Native("DATA/" + running + "-7"), "k");
  WriteFile(Native("DATA/.dz12-x"), "k");
  fs::remove(Native("big.zip"));
  MakeRawZip(Native("next.zip"), {{"DATA/new.txt", "new"}});
  EXPECT_EQ(UnzipMessage(zip_, files_, "C:\\KORVANEMAIN\\next.zip"), "");
  for (const auto& name : left) EXPECT_FALSE(fs::exists(Native(name))) << name;
  EXPECT_TRUE(fs::exists(Native(".dzkept")));
  EXPECT_TRUE(fs::exists(Native("DATA/" + running + "-7")));
  EXPECT_TRUE(fs::exists(Native("DATA/.dz12-x")));
  EXPECT_EQ(ReadFile(Native("DATA/new.txt")), "new");
}

}  // namespace
}  // namespace setup::test
