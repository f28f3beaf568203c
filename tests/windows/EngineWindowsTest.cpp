// The Windows engine's own guarantees, under Wine: the engine file held against writers
// while it is checked and loaded, the module run from that very file, reparse points
// refused by the folder walk, the read-only attribute, whole files or none, leftovers of
// a process that died, and paths past MAX_PATH.
#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>

#include "EngineDigest.h"
#include "engine/DelZipEngine.h"
#include "engine/FolderAccess.h"
#include "platform/zip/EngineLibrary.h"
#include "unit/zip/ZipFixture.h"

namespace fs = std::filesystem;

namespace setup::test {
namespace {

using EngineWindowsTest = ZipFixture;

std::wstring ModuleFileOf(const void* address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<const wchar_t*>(address), &module))
    return {};
  wchar_t name[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(module, name, MAX_PATH * 4);
  return std::wstring(name, length);
}

std::wstring Upper(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(towupper(c));
  return text;
}

// Between the check and the load nobody may write, rename or delete the engine file;
// reading it stays possible.
TEST_F(EngineWindowsTest, TheCheckedFileIsHeldAgainstWritersUntilItIsLoaded) {
  EngineLibrary engine;
  bool tried = false;
  engine.OnChecked([&](const std::string& native) {
    tried = true;
    const fs::path path = fs::u8path(native);
    HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << "a writer got in";
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    const fs::path moved = path.parent_path() / "moved.dll";
    EXPECT_FALSE(MoveFileExW(path.c_str(), moved.c_str(), MOVEFILE_REPLACE_EXISTING))
        << "the file was renamed";
    EXPECT_FALSE(DeleteFileW(path.c_str())) << "the file was deleted";
    HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
  });
  ASSERT_EQ(engine.Load(files_, "C:\\KORVANEMAIN\\", build::kEngineDigest), 0) << engine.Error();
  EXPECT_TRUE(tried);
  EXPECT_EQ(ReadFile(Native("DelZip179.dll")), ReadFile(SETUP_ENGINE_FILE));
}

// The module that runs is the file that was checked, not a copy made anywhere else.
TEST_F(EngineWindowsTest, TheModuleRunsFromTheFileThatWasChecked) {
  EngineLibrary engine;
  ASSERT_EQ(engine.Load(files_, "C:\\KORVANEMAIN\\", build::kEngineDigest), 0) << engine.Error();
  EXPECT_EQ(Upper(ModuleFileOf(reinterpret_cast<const void*>(engine.Extract()))),
            L"C:\\KORVANEMAIN\\DELZIP179.DLL");
  engine.Release();
  EXPECT_EQ(GetModuleHandleW(L"DelZip179.dll"), nullptr) << "the engine stays loaded";
}

// One byte off: refused before anything of it runs.
TEST_F(EngineWindowsTest, AnEngineOneByteOffIsNeverLoaded) {
  std::string bytes = ReadFile(SETUP_ENGINE_FILE);
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 1);
  WriteFile(Native("DelZip179.dll"), bytes);
  EngineLibrary engine;
  EXPECT_EQ(engine.Load(files_, "C:\\KORVANEMAIN\\", build::kEngineDigest), DZ_ERR_ENGINE_DIGEST);
  EXPECT_EQ(engine.Error(),
            "The extraction engine C:\\KORVANEMAIN\\DelZip179.dll is not the expected one");
  EXPECT_EQ(GetModuleHandleW(L"DelZip179.dll"), nullptr);
}

TEST_F(EngineWindowsTest, AnEntryNamedLikeTheEngineInAnyCaseIsRefused) {
  MakeRawZip(Native("a.zip"),
             {{"delzip179.DLL", "evil"}, {"ok.txt", "ok"}, {"DELZIP179.dll", "evil"}});
  EXPECT_EQ(UnzipMessage(zip_, files_, "C:\\KORVANEMAIN\\a.zip"),
            "Unzip Error:3: Refused DELZIP179.dll: it would replace the extraction engine");
  EXPECT_EQ(ReadFile(Native("DelZip179.dll")), ReadFile(SETUP_ENGINE_FILE));
  EXPECT_EQ(ReadFile(Native("ok.txt")), "ok");
}

// Windows knows a file by its short name too: an entry of the engine's short name would
// replace the engine as surely as one of its long name.
TEST_F(EngineWindowsTest, AnEntryNamedAsTheEnginesShortNameIsRefused) {
  std::wstring shortPath(MAX_PATH, L'\0');
  const DWORD length = GetShortPathNameW(Native("DelZip179.dll").c_str(), shortPath.data(),
                                         static_cast<DWORD>(shortPath.size()));
  ASSERT_GT(length, 0u);
  shortPath.resize(length);
  const std::string name = fs::path(shortPath).filename().string();
  ASSERT_NE(name, "DelZip179.dll") << "no short name on this drive";
  MakeRawZip(Native("a.zip"), {{name, "evil"}, {"ok.txt", "ok"}});
  EXPECT_EQ(UnzipMessage(zip_, files_, "C:\\KORVANEMAIN\\a.zip"),
            "Unzip Error:3: Refused " + name + ": it would replace the extraction engine");
  EXPECT_EQ(ReadFile(Native("DelZip179.dll")), ReadFile(SETUP_ENGINE_FILE));
  EXPECT_EQ(ReadFile(Native("ok.txt")), "ok");
}

// The walk's decision on what Windows reports of a folder it holds.
TEST(FolderWalkTest, ReparsePointsAreRefusedOnTheirAttributes) {
  const struct {
    DWORD attributes;
    bool refused;
  } cases[] = {
      {FILE_ATTRIBUTE_DIRECTORY, false},
      {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY, false},
      {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, true},
      {FILE_ATTRIBUTE_REPARSE_POINT, true},
      {INVALID_FILE_ATTRIBUTES, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes);
    EXPECT_EQ(engine::IsReparsePoint(c.attributes), c.refused);
  }
}

// Makes link a junction (mount point) to target; false when the system cannot.
bool MakeJunction(const fs::path& link, const fs::path& target) {
  if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
  HANDLE folder = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  const std::wstring substitute = L"\\??\\" + target.wstring();
  const std::wstring print = target.wstring();
  // The mount point's reparse data: tag, length, then the two names with their ends.
  unsigned char buffer[16 * 1024] = {};
  const std::size_t size = 16 + (substitute.size() + print.size() + 2) * 2;
  if (size > sizeof buffer) return false;
  auto u16 = [&](std::size_t at, std::size_t value) {
    buffer[at] = static_cast<unsigned char>(value);
    buffer[at + 1] = static_cast<unsigned char>(value >> 8);
  };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(buffer, &tag, sizeof tag);
  u16(4, size - 8);
  u16(8, 0);
  u16(10, substitute.size() * 2);
  u16(12, (substitute.size() + 1) * 2);
  u16(14, print.size() * 2);
  std::memcpy(buffer + 16, substitute.data(), substitute.size() * 2);
  std::memcpy(buffer + 16 + (substitute.size() + 1) * 2, print.data(), print.size() * 2);
  DWORD returned = 0;
  const bool made = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer,
                                    static_cast<DWORD>(size), nullptr, 0, &returned, nullptr);
  CloseHandle(folder);
  return made && engine::IsReparsePoint(GetFileAttributesW(link.c_str()));
}

// A junction or symbolic link where a folder of the archive goes is never written through.
TEST_F(EngineWindowsTest, AJunctionBelowTheInstallFolderIsNeverWrittenThrough) {
  const fs::path outside = prefix_.Path() / "outside";
  fs::create_directories(outside);
  bool made = MakeJunction(Native("DATA"), outside);
  if (!made) {
    RemoveDirectoryW(Native("DATA").c_str());
    made = CreateSymbolicLinkW(
               Native("DATA").c_str(), outside.c_str(),
               SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
           engine::IsReparsePoint(GetFileAttributesW(Native("DATA").c_str()));
  }
  if (!made) GTEST_SKIP() << "this system makes neither a junction nor a symbolic link";
  MakeRawZip(Native("a.zip"), {{"ok.txt", "ok"}, {"data/x.txt", "x"}});
  EXPECT_EQ(UnzipMessage(zip_, files_, "C:\\KORVANEMAIN\\a.zip"),
            "Unzip Error:3: Refused data\\x.txt: it leads through a symbolic link");
  EXPECT_FALSE(fs::exists(outside / "x.txt"));
  EXPECT_EQ(ReadFile(Native("ok.txt")), "ok");
}

TEST_F(EngineWindowsTest, AReadOnlyFileStaysAndIsNamed) {
  WriteFile(Native("ro.txt"), "before");
  ASSERT_TRUE(SetFileAttributesW(Native("ro.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  MakeRawZip(Native("a.zip"), {{"RO.TXT", "after"}, {"ok.txt", "ok"}});
  EXPECT_EQ(UnzipMessage(zip_, files_, "C:\\KORVANEMAIN\\a.zip"),
            "Unzip Error:" + std::to_string(DZ_ERR_WRITE | EACCES << 16) +
                ": Cannot replace RO.TXT: the file is read-only");
  EXPECT_EQ(ReadFile(Native("ro.txt")), "before");
  EXPECT_EQ(ReadFile(Native("ok.txt")), "ok");
  SetFileAttributesW(Native("ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// An entry that fails halfway leaves the file it would have replaced as it was, and no
// temporary file beside it.
TEST_F(EngineWindowsTest, AFailedEntryLeavesTheOldFileWhole) {
  WriteFile(Native("big.txt"), "before");
  MakeRawZip(Native("a.zip"), {{"big.txt", NoiseBytes(1 << 20, 3)}});
  std::string archive = ReadFile(Native("a.zip"));
  archive[archive.size() / 2] = static_cast<char>(archive[archive.size() / 2] ^ 0x55);
  WriteFile(Native("a.zip"), archive);
  const std::string message = UnzipMessage(zip_, files_, "C:\\KORVANEMAIN\\a.zip");
  EXPECT_EQ(message.rfind("Unzip Error:", 0), 0u) << message;
  EXPECT_NE(message.find("Damaged entry big.txt"), std::string::npos) << message;
  EXPECT_EQ(ReadFile(Native("big.txt")), "before");
  for (const auto& item : fs::directory_iterator(install_))
    EXPECT_NE(item.path().filename().string().rfind(".dz", 0), 0u) << item.path();
}

// A temporary file of a process that has ended goes; one of a running process stays.
TEST_F(EngineWindowsTest, LeftoversOfAnEndedProcessGoWhenTheNextExtractionStarts) {
  // Process numbers on Windows are multiples of four: 999999 names none.
  WriteFile(Native(".dz999999-1"), "left over");
  WriteFile(Native("sub/.dz999999-2"), "left over");
  const std::string running = ".dz" + std::to_string(GetCurrentProcessId()) + "-999";
  WriteFile(Native(running), "being written");
  MakeRawZip(Native("a.zip"), {{"ok.txt", "ok"}, {"sub/x.txt", "x"}});
  EXPECT_EQ(UnzipMessage(zip_, files_, "C:\\KORVANEMAIN\\a.zip"), "");
  EXPECT_FALSE(fs::exists(Native(".dz999999-1")));
  EXPECT_FALSE(fs::exists(Native("sub/.dz999999-2")));
  EXPECT_TRUE(fs::exists(Native(running)));
}

TEST_F(EngineWindowsTest, PathsPastMaxPathAreExtracted) {
  const std::string deep = std::string(100, 'a') + "/" + std::string(100, 'b') + "/" +
                           std::string(100, 'c') + "/" + std::string(60, 'd') + ".txt";
  MakeRawZip(Native("a.zip"), {{deep, "deep"}});
  EXPECT_EQ(UnzipMessage(zip_, files_, "C:\\KORVANEMAIN\\a.zip"), "");
  std::wstring path = L"\\\\?\\C:\\KORVANEMAIN\\" + fs::path(deep).make_preferred().wstring();
  ASSERT_GT(path.size(), static_cast<std::size_t>(MAX_PATH));
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  char buffer[16] = {};
  DWORD got = 0;
  ::ReadFile(file, buffer, sizeof buffer, &got, nullptr);
  CloseHandle(file);
  EXPECT_EQ(std::string(buffer, got), "deep");
}

}  // namespace
}  // namespace setup::test
