// The platform services on Windows, against the system's own implementation of the APIs
// they use (Wine's, in this build's tests): drives, whole files, the settings file, the
// registry, the shell's link object, SHA-256 and the setup log's place.
#include <gtest/gtest.h>
#include <windows.h>
//
#include <objbase.h>
#include <shlobj.h>

#include <fstream>
#include <string>

#include "platform/base/Exception.h"
#include "platform/base/FileSystem.h"
#include "platform/base/SystemLibrary.h"
#include "platform/base/WholeFile.h"
#include "platform/base/WideText.h"
#include "platform/digest/Sha256.h"
#include "platform/inifile/IniFile.h"
#include "platform/log/LogFolder.h"
#include "platform/log/SetupLog.h"
#include "platform/registry/Registry.h"
#include "platform/shelllink/ShellLinkObject.h"
#include "shelllink/ShellLink.h"

namespace fs = std::filesystem;

namespace setup {
namespace {

// Removes a folder and everything below it, paths past MAX_PATH included.
void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      // The search lists "." and ".." as well; recursing into them would walk the folder itself or
      // its parent.
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      // DeleteFileW and RemoveDirectoryW fail on read-only items, and some tests leave read-only
      // files behind, so attributes are cleared before deleting.
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(path);
      else
        DeleteFileW(path.c_str());
    } while (FindNextFileW(search, &entry));
    // The search handle is closed before the folder itself is removed.
    FindClose(search);
  }
  // Failures are ignored, so a folder that does not exist yet, as on a first run, is not an error.
  RemoveDirectoryW(folder.c_str());
}

// A fresh folder on drive C: for one test, removed with everything in it afterwards.
class WindowsFolder : public ::testing::Test {
 protected:
  // Each test gets a folder named after its suite and test, for example
  // C:\setup-tests\WholeFileTest.PathsPastMaxPathWork. Anything left there by an earlier run is
  // removed before the folder is made.
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::string("C:\\setup-tests\\") + test->test_suite_name() + "." + test->name();
    RemoveTree(L"\\\\?\\" + Utf8ToWide(folder_));
    fs::create_directories(PathFromText(folder_));
  }
  void TearDown() override { RemoveTree(L"\\\\?\\" + Utf8ToWide(folder_)); }
  std::string Path(const std::string& name) const { return folder_ + "\\" + name; }
  static std::string Read(const std::string& path) {
    // A file that cannot be read shows up as "<unreadable>" in a failed EXPECT_EQ, instead of
    // dereferencing an empty optional.
    return ReadWholeFile(PathFromText(path)).value_or("<unreadable>");
  }
  static void Put(const std::string& path, const std::string& bytes) {
    // Binary mode keeps "\r\n" exactly as written, with no newline translation.
    std::ofstream(PathFromText(path), std::ios::binary) << bytes;
  }

  FileSystem files_{FileSystem::DefaultPrefix()};
  std::string folder_;
};

TEST(Drives, TheFixedDrivesAreTheSystemsWithDriveCAmongThem) {
  const FileSystem files(FileSystem::DefaultPrefix());
  ASSERT_FALSE(files.FixedDrives().empty());
  EXPECT_EQ(files.FixedDrives().front().letter, 'C');
  EXPECT_EQ(files.FixedDrives().front().root, fs::path(L"C:\\"));
  EXPECT_TRUE(files.HasPrefix());
  // A drive letter that is no fixed drive gives no path.
  EXPECT_FALSE(files.ToNative("Q:\\KORVANEMAIN\\"));
}

TEST(Drives, PathTextsResolveAsWindowsResolvesThem) {
  const FileSystem files(FileSystem::DefaultPrefix());
  EXPECT_EQ(*files.ToNative("c:\\KORVANEMAIN\\"), fs::path(L"C:\\KORVANEMAIN"));
  // Walking the path: a, then b, then two ".." steps back to the root, and a third ".." that stays
  // at the root, giving C:\DATA.
  EXPECT_EQ(*files.ToNative("C:\\a\\.\\b\\..\\..\\..\\DATA"), fs::path(L"C:\\DATA"));
  EXPECT_FALSE(files.ToNative("\\\\server\\share\\x"));
  EXPECT_EQ(*files.ToWindows(fs::path(L"c:\\KORVANEMAIN\\SETUP.INI")),
            "C:\\KORVANEMAIN\\SETUP.INI");
  // A drive root keeps its trailing backslash, while the folder at 536 loses it.
  EXPECT_EQ(*files.ToWindows(fs::path(L"C:\\")), "C:\\");
}

using WholeFileTest = WindowsFolder;

TEST_F(WholeFileTest, ReplacesTheFileAsAWholeAndLeavesNoTemporaryFile) {
  const std::string file = Path("SETUP.INI");
  // SaveWholeFile returns an error code, so false means success; 568 compares the code against
  // std::errc values.
  ASSERT_FALSE(SaveWholeFile(PathFromText(file), "old"));
  // A second name for the old file keeps the old bytes: the new ones are a new file
  // put in its place, not a rewrite of the old one.
  ASSERT_TRUE(
      CreateHardLinkW(PathFromText(Path("held")).c_str(), PathFromText(file).c_str(), nullptr));
  ASSERT_FALSE(SaveWholeFile(PathFromText(file), "new bytes"));
  EXPECT_EQ(Read(file), "new bytes");
  EXPECT_EQ(Read(Path("held")), "old");
  // Only SETUP.INI and the hard link "held" may remain; a temporary file left beside them would
  // make three.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(PathFromText(folder_)))
    ++entries;
  EXPECT_EQ(entries, 2);
  EXPECT_EQ(*ReadWholeFile(PathFromText(file)), "new bytes");
  // The second argument is a size limit, and "new bytes" has 9 bytes, more than 3, so the read
  // gives no value.
  EXPECT_FALSE(ReadWholeFile(PathFromText(file), 3));
}

TEST_F(WholeFileTest, RefusesAReadOnlyFileAndAFolder) {
  const std::string file = Path("SETUP.INI");
  Put(file, "kept");
  ASSERT_TRUE(SetFileAttributesW(PathFromText(file).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(SaveWholeFile(PathFromText(file), "new"), std::errc::permission_denied);
  EXPECT_EQ(Read(file), "kept");
  EXPECT_EQ(SaveWholeFile(PathFromText(folder_), "new"), std::errc::is_a_directory);
  EXPECT_FALSE(ReadWholeFile(PathFromText(folder_)));
}

TEST_F(WholeFileTest, PathsPastMaxPathWork) {
  std::string deep = folder_;
  while (deep.size() < 300) {
    deep += "\\long-folder-name";
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + Utf8ToWide(deep)).c_str(), nullptr));
  }
  const std::string file = deep + "\\file.txt";
  ASSERT_FALSE(SaveWholeFile(PathFromText(file), "deep"));
  EXPECT_EQ(*ReadWholeFile(PathFromText(file)), "deep");
}

using SettingsFileTest = WindowsFolder;

std::string ProfileString(const std::string& file, const char* section, const char* key) {
  char value[256] = {};
  GetPrivateProfileStringA(section, key, "<none>", value, sizeof value, file.c_str());
  return value;
}

TEST_F(SettingsFileTest, KeysAreWrittenThroughTheSystemsProfileApi) {
  const std::string file = Path("SETUP.INI");
  // A comment and a foreign section are put in first; both must survive the writes below.
  Put(file, "; the user's own\r\n[OTHER]\r\nA=1\r\n");
  TIniFile ini(files_, file);
  ini.WriteString("SETUP", "TAAL", "FRB");
  ini.WriteString("SETUP", "DATA_DIRECTORY", "C:\\KORVANEMAIN\\DATA");
  // The profile API matches section names without regard to case, so this write replaces TAAL in
  // [SETUP]; that is why 600 reads NLB.
  ini.WriteString("setup", "TAAL", "NLB");
  EXPECT_EQ(ProfileString(file, "SETUP", "TAAL"), "NLB");
  EXPECT_EQ(ProfileString(file, "SETUP", "DATA_DIRECTORY"), "C:\\KORVANEMAIN\\DATA");
  EXPECT_EQ(ProfileString(file, "OTHER", "A"), "1");
  EXPECT_EQ(Read(file).rfind("; the user's own\r\n", 0), 0u);
}

TEST_F(SettingsFileTest, WhatCannotBeWrittenRaisesAndChangesNothing) {
  const std::string file = Path("SETUP.INI");
  TIniFile ini(files_, file);
  // The message names the system's own ANSI code page, the one the check uses.
  const std::string lacking = SettingsCodePageName() + " has no character \xCE\x94 (U+0394)";
  EXPECT_EQ(FirstCharacterOutsideCodePage("C:\\\xCE\x94"), "\xCE\x94");
  // The literal is split in two because "\xA9es" would run the hex escape on into the "e".
  EXPECT_EQ(FirstCharacterOutsideCodePage("C:\\Donn\xC3\xA9"
                                          "es"),
            std::nullopt);
  const struct {
    const char* value;
    std::string message;
  } cases[] = {
      {"C:\\A\r\nEVIL=1", "the text holds the control character U+000D"},
      {"C:\\\xCE\x94", lacking},  // Greek capital delta: not in Windows-1252
  };
  for (const auto& c : cases) {
    try {
      ini.WriteString("SETUP", "DATA_DIRECTORY", c.value);
      ADD_FAILURE() << c.value;
    } catch (const EIniFileException& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
  // Neither refused value made the file, so the checks run before anything is written.
  EXPECT_FALSE(fs::exists(PathFromText(file)));
  Put(file, "[SETUP]\r\nTAAL=NLB\r\n");
  ASSERT_TRUE(SetFileAttributesW(PathFromText(file).c_str(), FILE_ATTRIBUTE_READONLY));
  try {
    ini.WriteString("SETUP", "TAAL", "FRB");
    ADD_FAILURE() << "a read-only file written";
  } catch (const EIniFileException& error) {
    EXPECT_NE(std::string(error.what()).find("the file is read-only. Clear its read-only"),
              std::string::npos)
        << error.what();
  }
  // The refused write leaves the old value in place, both through the system's API and through
  // TIniFile.
  EXPECT_EQ(ProfileString(file, "SETUP", "TAAL"), "NLB");
  EXPECT_EQ(ini.ReadString("SETUP", "TAAL"), "NLB");
  EXPECT_EQ(ini.ReadString("SETUP", "DATA_DIRECTORY"), std::nullopt);
  // A missing file reads as no value rather than raising.
  EXPECT_EQ(TIniFile(files_, Path("MISSING.INI")).ReadString("SETUP", "TAAL"), std::nullopt);
}

TEST(RegistryTest, TheShellFoldersKeyIsOpenedOrMadeAndItsTextsRead) {
  const FileSystem files(FileSystem::DefaultPrefix());
  const std::string key = "Software\\KorvaneSetupTests\\Shell Folders";
  // The key is deleted first so that the OpenKey at 653, which is not allowed to create it, finds
  // nothing; with true it is created.
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KorvaneSetupTests");
  TRegistry registry(files);
  registry.SetRootKey(HKEY_CURRENT_USER);
  EXPECT_FALSE(registry.OpenKey(key, false));
  ASSERT_TRUE(registry.OpenKey(key, true));
  EXPECT_EQ(registry.CurrentPath(), key);
  // A value that does not exist reads as empty text.
  EXPECT_EQ(registry.ReadString("Desktop"), "");

  HKEY handle = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, Utf8ToWide(key).c_str(), 0, KEY_WRITE, &handle), 0);
  // The data holds a NUL and then "tail", and sizeof counts all of it. The read is expected to
  // stop at the first NUL and to turn é into UTF-8 C3 A9.
  const wchar_t desktop[] = L"C:\\users\\Ren\u00e9\\Desktop\0tail";
  RegSetValueExW(handle, L"Desktop", 0, REG_SZ, reinterpret_cast<const BYTE*>(desktop),
                 sizeof desktop);
  const DWORD number = 7;
  RegSetValueExW(handle, L"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                 sizeof number);
  RegCloseKey(handle);

  // A leading backslash names the key from the root, and value names match in any case
  // ("desktop").
  ASSERT_TRUE(registry.OpenKey("\\" + key, false));
  EXPECT_EQ(registry.ReadString("desktop"), "C:\\users\\Ren\xC3\xA9\\Desktop");
  // A REG_DWORD value is not text, so reading it as a string throws.
  EXPECT_THROW(registry.ReadString("Number"), ERegistryException);
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KorvaneSetupTests");
}

using ShellLinkTest = WindowsFolder;

TEST_F(ShellLinkTest, TheShellsLinkObjectWritesALinkThatTheShellResolves) {
  // The shell link objects need COM on this thread. The inner block destroys the factory and the
  // links before CoUninitialize.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  {
    const ShellLinkObjectFactory factory(files_);
    TShellLink link(factory);
    link.SetDescription("KORVANE");
    link.SetProgramFile("C:\\KORVANEMAIN\\KORVANEMAIN.EXE");
    link.SetLinkFile(Path("KORVANE.lnk"));
    link.Write();

    // Read back through the shell's own object, not ours.
    ::IShellLinkW* shell = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(::CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_IShellLinkW, reinterpret_cast<void**>(&shell))));
    ::IPersistFile* file = nullptr;
    ASSERT_TRUE(
        SUCCEEDED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))));
    ASSERT_TRUE(SUCCEEDED(file->Load(Utf8ToWide(Path("KORVANE.lnk")).c_str(), STGM_READ)));
    wchar_t target[MAX_PATH] = {};
    // SLGP_RAWPATH returns the target as stored, without expanding environment strings.
    shell->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
    EXPECT_STREQ(target, L"C:\\KORVANEMAIN\\KORVANEMAIN.EXE");
    wchar_t folder[MAX_PATH] = {};
    shell->GetWorkingDirectory(folder, MAX_PATH);
    // Only the program file was set, yet the link's working folder is expected to be that
    // program's folder, with a trailing backslash.
    EXPECT_STREQ(folder, L"C:\\KORVANEMAIN\\");
    file->Release();
    shell->Release();

    // The link is also read back through our own object, which must give the same target and
    // description.
    TShellLink read(factory);
    read.SetLinkFile(Path("KORVANE.lnk"));
    read.Read();
    EXPECT_EQ(read.ProgramFile(), "C:\\KORVANEMAIN\\KORVANEMAIN.EXE");
    EXPECT_EQ(read.Description(), "KORVANE");
  }
  CoUninitialize();
}

using DigestTest = WindowsFolder;

TEST_F(DigestTest, Sha256OfAFileThroughBCrypt) {
  Put(Path("abc"), "abc");
  // The expected values are the SHA-256 of "abc" and of empty input, in lower-case hexadecimal.
  EXPECT_EQ(FileSha256Hex(PathFromText(Path("abc")), "abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  Put(Path("empty"), "");
  EXPECT_EQ(FileSha256Hex(PathFromText(Path("empty")), "empty"),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_THROW(FileSha256Hex(PathFromText(Path("missing")), "missing"), Exception);
}

TEST(SetupLogPlace, TheLogGoesIntoTheUsersTemporaryFolderWithoutItsSecret) {
  const FileSystem files(FileSystem::DefaultPrefix());
  const auto folder = SetupLogFolder(files);
  ASSERT_TRUE(folder);
  wchar_t temp[MAX_PATH + 1];
  // GetTempPathW returns the folder with a trailing backslash; the buffer has room for MAX_PATH +
  // 1 characters.
  GetTempPathW(MAX_PATH + 1, temp);
  EXPECT_EQ(*folder, fs::path(temp));
  fs::path written;
  {
    SetupLog log(*folder);
    ASSERT_TRUE(log.IsOpen());
    written = log.Path();
    // The secret includes its trailing space, so "abcdefg " (8 characters) becomes 8 asterisks.
    // The CR LF in the written text shows up escaped as "\r\n", followed by the log's real line
    // end.
    log.AddSecret("abcdefg ");
    log.Write("password abcdefg  used\r\n");
  }
  const std::string text = ReadWholeFile(written).value_or("<unreadable>");
  EXPECT_NE(text.find("password ******** used\\r\\n\r\n"), std::string::npos) << text;
  fs::remove(written);
}

// Windows 7 without its update KB2533623 has no LOAD_LIBRARY_SEARCH_* flags: there every
// system DLL is named by its System32 path, and an engine's own system DLLs are loaded
// from there before it, so that a file of the same name in the current folder or beside
// the engine is never taken. A copy of the engine stands in for such a planted file.
class SystemLibraryTest : public WindowsFolder {
 protected:
  // The search flags are switched off to act as an old system would. Copies of the engine are
  // planted as version.dll, bcrypt.dll and engine.dll in a folder that becomes the current one, so
  // a plain search would find the copies.
  void SetUp() override {
    WindowsFolder::SetUp();
    UseDllSearchFlagsForTesting(false);
    const std::wstring planted = Utf8ToWide(SETUP_ENGINE_FILE);
    for (const char* name : {"version.dll", "bcrypt.dll", "engine.dll"})
      ASSERT_TRUE(CopyFileW(planted.c_str(), Utf8ToWide(Path(name)).c_str(), FALSE)) << name;
    // The old current folder is restored in TearDown before the test folder is removed, because
    // Windows will not delete a folder that is a process's current directory.
    GetCurrentDirectoryW(MAX_PATH, oldFolder_);
    SetCurrentDirectoryW(Utf8ToWide(Path("")).c_str());
  }
  void TearDown() override {
    SetCurrentDirectoryW(oldFolder_);
    // The flags are switched back on for the tests that run after this one in the same process.
    UseDllSearchFlagsForTesting(true);
    WindowsFolder::TearDown();
  }
  static std::wstring ModuleFile(HMODULE module) {
    wchar_t name[MAX_PATH] = {};
    GetModuleFileNameW(module, name, MAX_PATH);
    std::wstring lower = name;
    for (auto& c : lower) c = static_cast<wchar_t>(towlower(c));
    return lower;
  }

 private:
  wchar_t oldFolder_[MAX_PATH] = {};
};

TEST_F(SystemLibraryTest, WithoutSearchFlagsSystemDllsComeFromSystem32) {
  EXPECT_FALSE(DllSearchFlagsAvailable());
  auto* module = static_cast<HMODULE>(LoadSystemLibrary(L"version.dll"));
  ASSERT_NE(module, nullptr);
  EXPECT_TRUE(ModuleFile(module).ends_with(L"\\system32\\version.dll")) << ModuleFile(module);
  EXPECT_NE(GetProcAddress(module, "GetFileVersionInfoSizeW"), nullptr);
  EXPECT_NE(SystemFunction<void (*)()>(L"version.dll", "VerQueryValueW"), nullptr);
}

TEST_F(SystemLibraryTest, WithoutSearchFlagsAModulesSystemDllsComeFromSystem32First) {
  // engine.dll is the planted copy of the real engine, so dz_version resolves. Its bcrypt.dll must
  // already have come from System32, not from the planted file beside it.
  auto* engine = static_cast<HMODULE>(
      LoadModuleWithSystemDependencies(Utf8ToWide(Path("engine.dll")), {L"bcrypt.dll"}));
  ASSERT_NE(engine, nullptr);
  EXPECT_NE(GetProcAddress(engine, "dz_version"), nullptr);
  HMODULE bcrypt = GetModuleHandleW(L"bcrypt.dll");
  ASSERT_NE(bcrypt, nullptr);
  EXPECT_TRUE(ModuleFile(bcrypt).ends_with(L"\\system32\\bcrypt.dll")) << ModuleFile(bcrypt);
  EXPECT_NE(GetProcAddress(bcrypt, "BCryptOpenAlgorithmProvider"), nullptr);
  // Only the engine is freed; the bcrypt.dll it brought in is not released here.
  FreeLibrary(engine);
}

}  // namespace
}  // namespace setup
