/*
 * Tests TShellLink, which keeps link settings in its own fields and, on each Write or Read, has a
 * ComObjectFactory make a link object to copy them to or from. RecordingLink logs every call as
 * text and answers getters from a map, so tests can check the order and argument form of the
 * calls. LinkWithoutFile lacks IPersistFile, and TestFactory hands out a prepared object or
 * throws, keeping a weak pointer to show the object was released. ShellLinkFileTest round-trips
 * through the real ShellLinkObject on a prefix.
 */
#include "shelllink/ShellLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <tuple>

#include "platform/base/TextCodec.h"
#include "platform/shelllink/ShellLinkObject.h"
#include "unit/shelllink/Prefix.h"

namespace setup {
namespace {

// A link object that records every call; its getters answer from `answers`.
class RecordingLink : public IShellLinkA, public IPersistFile {
 public:
  // Each entry is "Name(value)" for a setter or "Name[buffer size]" for a getter.
  std::vector<std::string> calls;
  // Answers are keyed by the getter's name without "Get", or "Path" for GetPath.
  std::map<std::string, std::string> answers;
  std::uint16_t hotKey = 0;
  int showCmd = 1;
  int iconIndex = 0;
  bool gettersFail = false;

  HRESULT GetPath(char* file, int cch, WIN32_FIND_DATAA*, std::uint32_t flags) override {
    // The flags go into the log, so a test can see which form of the path Read asks for.
    return Answer("GetPath(" + std::to_string(flags) + ")", "Path", file, cch);
  }
  HRESULT GetDescription(char* s, int cch) override { return Answer("GetDescription", s, cch); }
  HRESULT SetDescription(const char* s) override { return Record("SetDescription", s); }
  HRESULT GetWorkingDirectory(char* s, int cch) override {
    return Answer("GetWorkingDirectory", s, cch);
  }
  HRESULT SetWorkingDirectory(const char* s) override { return Record("SetWorkingDirectory", s); }
  HRESULT GetArguments(char* s, int cch) override { return Answer("GetArguments", s, cch); }
  HRESULT SetArguments(const char* s) override { return Record("SetArguments", s); }
  HRESULT GetHotkey(std::uint16_t* value) override {
    calls.push_back("GetHotkey");
    *value = hotKey;
    return S_OK;
  }
  HRESULT SetHotkey(std::uint16_t value) override {
    return Record("SetHotkey", std::to_string(value));
  }
  HRESULT GetShowCmd(int* value) override {
    calls.push_back("GetShowCmd");
    *value = showCmd;
    return S_OK;
  }
  HRESULT SetShowCmd(int value) override { return Record("SetShowCmd", std::to_string(value)); }
  // The index is stored before Answer runs, so it is written even when the getters fail.
  HRESULT GetIconLocation(char* s, int cch, int* index) override {
    *index = iconIndex;
    return Answer("GetIconLocation", s, cch);
  }
  HRESULT SetIconLocation(const char* s, int index) override {
    return Record("SetIconLocation", std::string(s) + "," + std::to_string(index));
  }
  HRESULT SetPath(const char* s) override { return Record("SetPath", s); }
  HRESULT Load(const char16_t* name, std::uint32_t mode) override {
    return Record("Load", Utf16ToUtf8(name) + "," + std::to_string(mode));
  }
  HRESULT Save(const char16_t* name, bool remember) override {
    return Record("Save", Utf16ToUtf8(name) + "," + (remember ? "true" : "false"));
  }

 private:
  // Logs the call with its value and always succeeds.
  HRESULT Record(const std::string& call, const std::string& value) {
    calls.push_back(call + "(" + value + ")");
    return S_OK;
  }
  HRESULT Answer(const std::string& call, char* buffer, int cch) {
    // The field is the call name minus "Get"; for example "GetArguments" reads
    // answers["Arguments"]. Missing entries are created empty by operator[].
    return Answer(call, call.substr(3), buffer, cch);
  }
  HRESULT Answer(const std::string& call, const std::string& field, char* buffer, int cch) {
    calls.push_back(call + "[" + std::to_string(cch) + "]");
    if (gettersFail) return E_FAIL;  // and leaves the buffer as it was
    // strncpy does not terminate text that fills the buffer, so the next line forces a NUL; cch
    // must therefore be at least 1.
    std::strncpy(buffer, answers[field].c_str(), static_cast<std::size_t>(cch));
    buffer[cch - 1] = '\0';
    return S_OK;
  }
};

// An object that can be set but not saved.
class LinkWithoutFile : public IShellLinkA {
 public:
  HRESULT GetPath(char*, int, WIN32_FIND_DATAA*, std::uint32_t) override { return E_FAIL; }
  HRESULT GetDescription(char*, int) override { return E_FAIL; }
  HRESULT SetDescription(const char*) override { return E_FAIL; }
  HRESULT GetWorkingDirectory(char*, int) override { return E_FAIL; }
  HRESULT SetWorkingDirectory(const char*) override { return E_FAIL; }
  HRESULT GetArguments(char*, int) override { return E_FAIL; }
  HRESULT SetArguments(const char*) override { return E_FAIL; }
  HRESULT GetHotkey(std::uint16_t*) override { return E_FAIL; }
  HRESULT SetHotkey(std::uint16_t) override { return E_FAIL; }
  HRESULT GetShowCmd(int*) override { return E_FAIL; }
  HRESULT SetShowCmd(int) override { return E_FAIL; }
  HRESULT GetIconLocation(char*, int, int*) override { return E_FAIL; }
  HRESULT SetIconLocation(const char*, int) override { return E_FAIL; }
  HRESULT SetPath(const char*) override { return E_FAIL; }
};

// Hands out one prepared object, or fails as the system would; remembers what it made so
// that tests can see it released.
class TestFactory : public ComObjectFactory {
 public:
  // Called once per CreateComObject; it may return a prepared object or throw.
  std::function<std::shared_ptr<IUnknown>()> make;
  // Expiring after the test drops its own pointer shows that TShellLink kept no reference. It is
  // mutable because CreateComObject is const.
  mutable std::weak_ptr<IUnknown> made;
  mutable int count = 0;
  std::shared_ptr<IUnknown> CreateComObject(const GUID& clsid) const override {
    // Every request must be for CLSID_ShellLink.
    EXPECT_EQ(clsid, CLSID_ShellLink);
    ++count;
    auto object = make();
    made = object;
    return object;
  }
};

class ShellLinkTest : public ::testing::Test {
 protected:
  // Runs Write on a fresh recording object and gives its calls.
  std::vector<std::string> WriteCalls(TShellLink& link) {
    auto recorder = std::make_shared<RecordingLink>();
    // The lambda captures recorder by reference, so it is valid only during this call.
    recording_.make = [&] { return recorder; };
    link.Write();
    auto calls = recorder->calls;
    recorder.reset();
    // The test's pointer is gone, so any remaining owner would be TShellLink.
    EXPECT_TRUE(recording_.made.expired());
    return calls;
  }
  TestFactory recording_;
};

TEST_F(ShellLinkTest, StartsEmptyAndNormal) {
  TShellLink link(recording_);
  EXPECT_EQ(link.Arguments() + link.Description() + link.IconFile() + link.LinkFile() +
                link.ProgramFile() + link.WorkingDirectory(),
            "");
  EXPECT_EQ(link.IconIndex(), 0u);
  EXPECT_EQ(link.HotKey(), 0u);
  EXPECT_EQ(link.WindowState(), wsNormal);
  // No object is made until Write or Read is called.
  EXPECT_EQ(recording_.count, 0);
}

TEST_F(ShellLinkTest, WriteDrivesTheObjectInOrder) {
  TShellLink link(recording_);
  link.SetProgramFile("D:\\APP\\PROG.EXE");
  link.SetLinkFile("C:\\Bureau\\KORVANE.lnk");
  // The setters run in alphabetical order and Save comes last, taking the link path and false. The
  // working directory is derived as the program's folder with its trailing backslash and is kept
  // in the link, as the next check shows.
  EXPECT_EQ(WriteCalls(link), (std::vector<std::string>{
                                  "SetArguments()",
                                  "SetDescription()",
                                  "SetHotkey(0)",
                                  "SetPath(D:\\APP\\PROG.EXE)",
                                  "SetShowCmd(1)",
                                  "SetWorkingDirectory(D:\\APP\\)",
                                  "Save(C:\\Bureau\\KORVANE.lnk,false)",
                              }));
  EXPECT_EQ(link.WorkingDirectory(), "D:\\APP\\");
  // The derived folder stays when the program moves.
  link.SetProgramFile("E:\\OTHER\\PROG.EXE");
  // Entry 5 is the working-directory call, and once derived the folder is not recomputed.
  EXPECT_EQ(WriteCalls(link)[5], "SetWorkingDirectory(D:\\APP\\)");
}

TEST_F(ShellLinkTest, WritePassesEachSettingAsTheObjectWantsIt) {
  struct Case {
    std::function<void(TShellLink&)> set;
    std::string call;     // expected among the calls
    bool present = true;  // or expected absent
  };
  // A drive-relative program gives "C:", a bare name gives an empty folder, and an explicit folder
  // wins. An icon index alone sends no SetIconLocation, and 4294967295 is passed as -1.
  // wsMinimized becomes 6 and wsMaximized 3, and hot keys are passed as the decimal value of the
  // 16-bit word. An empty link path still reaches Save.
  const Case cases[] = {
      {[](TShellLink& l) { l.SetProgramFile("C:PROG.EXE"); }, "SetWorkingDirectory(C:)"},
      {[](TShellLink& l) { l.SetProgramFile("PROG.EXE"); }, "SetWorkingDirectory()"},
      {[](TShellLink& l) {
         l.SetProgramFile("D:\\APP\\PROG.EXE");
         l.SetWorkingDirectory("E:\\WORK");
       },
       "SetWorkingDirectory(E:\\WORK)"},
      {[](TShellLink& l) { l.SetIconIndex(5); }, "SetIconLocation", false},
      {[](TShellLink& l) {
         l.SetIconFile("C:\\ICONS.DLL");
         l.SetIconIndex(4294967295u);
       },
       "SetIconLocation(C:\\ICONS.DLL,-1)"},
      {[](TShellLink& l) { l.SetWindowState(wsMinimized); }, "SetShowCmd(6)"},
      {[](TShellLink& l) { l.SetWindowState(wsMaximized); }, "SetShowCmd(3)"},
      {[](TShellLink& l) { l.SetHotKey(0x0641); }, "SetHotkey(1601)"},
      {[](TShellLink& l) { l.SetHotKey(0xFF41); }, "SetHotkey(65345)"},
      {[](TShellLink& l) { l.SetArguments("/x \"y z\""); }, "SetArguments(/x \"y z\")"},
      {[](TShellLink& l) { l.SetLinkFile(""); }, "Save(,false)"},
  };
  for (const Case& c : cases) {
    TShellLink link(recording_);
    c.set(link);
    const auto calls = WriteCalls(link);
    // The match is by prefix, so "SetIconLocation" without arguments matches any call of that
    // name.
    const bool found = std::any_of(calls.begin(), calls.end(), [&](const std::string& call) {
      return call.rfind(c.call, 0) == 0;
    });
    EXPECT_EQ(found, c.present) << c.call;
  }
}

TEST_F(ShellLinkTest, ReadTakesEveryFieldButLinkFile) {
  auto recorder = std::make_shared<RecordingLink>();
  recorder->answers = {{"Arguments", "-a"},
                       {"Description", "KORVANE"},
                       {"IconLocation", "I.DLL"},
                       {"Path", "C:\\P.EXE"},
                       {"WorkingDirectory", "C:\\"}};
  recorder->hotKey = 0xFF41;
  recorder->iconIndex = -1;
  recorder->showCmd = 3;
  recording_.make = [&] { return recorder; };
  TShellLink link(recording_);
  link.SetLinkFile("C:\\K.lnk");
  link.Read();
  // Read loads with mode 0, then calls each getter in alphabetical order with 256-byte buffers,
  // asking GetPath with flag 2.
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"Load(C:\\K.lnk,0)", "GetArguments[256]",
                                                       "GetDescription[256]", "GetHotkey",
                                                       "GetIconLocation[256]", "GetPath(2)[256]",
                                                       "GetShowCmd", "GetWorkingDirectory[256]"}));
  EXPECT_EQ(link.Arguments(), "-a");
  EXPECT_EQ(link.Description(), "KORVANE");
  EXPECT_EQ(link.IconFile(), "I.DLL");
  // An icon index of -1 comes back as the unsigned 4294967295, and show command 3 becomes
  // wsMaximized.
  EXPECT_EQ(link.IconIndex(), 4294967295u);
  EXPECT_EQ(link.HotKey(), 0xFF41);
  EXPECT_EQ(link.ProgramFile(), "C:\\P.EXE");
  EXPECT_EQ(link.WindowState(), wsMaximized);
  EXPECT_EQ(link.WorkingDirectory(), "C:\\");
  EXPECT_EQ(link.LinkFile(), "C:\\K.lnk");

  // Getters that fail leave no stale text behind.
  recorder->gettersFail = true;
  link.Read();
  EXPECT_EQ(link.Arguments() + link.Description() + link.ProgramFile(), "");
}

TEST_F(ShellLinkTest, ShowCommandsMapToWindowStates) {
  // 1, 3 and 6 map to normal, maximised and minimised; 7, 2 and 0 leave whatever state was set
  // before Read.
  const std::tuple<int, TWindowState, TWindowState> cases[] = {
      {1, wsMaximized, wsNormal},    {3, wsNormal, wsMaximized},    {6, wsNormal, wsMinimized},
      {7, wsMaximized, wsMaximized}, {2, wsMinimized, wsMinimized}, {0, wsNormal, wsNormal}};
  for (const auto& [showCmd, before, after] : cases) {
    auto recorder = std::make_shared<RecordingLink>();
    recorder->showCmd = showCmd;
    recording_.make = [&] { return recorder; };
    TShellLink link(recording_);
    link.SetWindowState(before);
    link.Read();
    EXPECT_EQ(link.WindowState(), after) << showCmd;
  }
}

TEST_F(ShellLinkTest, NoObjectNoChange) {
  TestFactory failing;
  // One factory throws before any object exists; the other gives an object that cannot be cast to
  // IPersistFile.
  failing.make = []() -> std::shared_ptr<IUnknown> { throw OleSysError(CO_E_NOTINITIALIZED); };
  TestFactory withoutFile;
  withoutFile.make = [] { return std::make_shared<LinkWithoutFile>(); };

  for (auto* factory : {&failing, &withoutFile}) {
    TShellLink link(*factory);
    link.SetProgramFile("C:\\A\\B.EXE");
    link.SetWindowState(wsMaximized);
    const std::pair<const char*, void (TShellLink::*)()> calls[] = {{"Write", &TShellLink::Write},
                                                                    {"Read", &TShellLink::Read}};
    for (const auto& [name, call] : calls) {
      try {
        (link.*call)();
        ADD_FAILURE() << name << " did not raise";
      } catch (const EOleSysError& error) {
        EXPECT_EQ(factory, &failing);
        EXPECT_EQ(error.Message(), "CoInitialize has not been called.");
      } catch (const EIntfCastError& error) {
        EXPECT_EQ(factory, &withoutFile);
        EXPECT_EQ(error.Message(), "Interface not supported");
      }
      // Either way the object is released, no working directory is derived, and the settings keep
      // their values.
      EXPECT_TRUE(factory->made.expired());
      EXPECT_EQ(link.WorkingDirectory(), "");
      EXPECT_EQ(link.ProgramFile(), "C:\\A\\B.EXE");
      EXPECT_EQ(link.WindowState(), wsMaximized);
    }
  }
}

TEST_F(ShellLinkTest, TextSettingsByName) {
  TShellLink link(recording_);
  // The names are in alphabetical order, and only text settings are listed.
  EXPECT_EQ(TShellLink::TextSettingPaths(),
            (std::vector<std::string>{"Arguments", "Description", "IconFile", "LinkFile",
                                      "ProgramFile", "WorkingDirectory"}));
  for (const auto& path : TShellLink::TextSettingPaths()) link.SetTextSetting(path, path + "!");
  EXPECT_EQ(link.Description(), "Description!");
  EXPECT_EQ(link.WorkingDirectory(), "WorkingDirectory!");
  EXPECT_EQ(link.GetTextSetting("IconFile"), "IconFile!");
  // Unknown names, including the non-text HotKey, raise std::out_of_range.
  EXPECT_THROW(link.GetTextSetting("HotKey"), std::out_of_range);
  EXPECT_THROW(link.SetTextSetting("Nothing", ""), std::out_of_range);
}

// Write and Read against our own link object on a prefix.
class ShellLinkFileTest : public ::testing::Test {
 protected:
  test::Prefix prefix_;
  // Declared after prefix_, whose Files() it uses when it is built.
  ShellLinkObjectFactory factory_{prefix_.Files()};
};

TEST_F(ShellLinkFileTest, WrittenLinksReadBack) {
  struct Case {
    const char* what;
    std::function<void(TShellLink&)> set;
    std::function<void(const TShellLink&)> check;
  };
  // The description is cut to 255 characters. An icon index without an icon file is not stored and
  // reads back as 0. A non-ASCII program path keeps its derived working directory.
  const Case cases[] = {
      {"the desktop shortcut", [](TShellLink& l) { l.SetDescription("KORVANE"); },
       [](const TShellLink& l) {
         EXPECT_EQ(l.Description(), "KORVANE");
         EXPECT_EQ(l.ProgramFile(), "C:\\KORVANEMAIN\\KORVANEMAIN.EXE");
         EXPECT_EQ(l.WorkingDirectory(), "C:\\KORVANEMAIN\\");
         EXPECT_EQ(l.Arguments() + l.IconFile(), "");
         EXPECT_EQ(l.IconIndex(), 0u);
         EXPECT_EQ(l.HotKey(), 0u);
         EXPECT_EQ(l.WindowState(), wsNormal);
       }},
      {"a long description", [](TShellLink& l) { l.SetDescription(std::string(300, 'd')); },
       [](const TShellLink& l) { EXPECT_EQ(l.Description(), std::string(255, 'd')); }},
      {"minimised", [](TShellLink& l) { l.SetWindowState(wsMinimized); },
       [](const TShellLink& l) { EXPECT_EQ(l.WindowState(), wsMinimized); }},
      {"an icon",
       [](TShellLink& l) {
         l.SetIconFile("C:\\KORVANEMAIN\\ICONS.DLL");
         l.SetIconIndex(4294967295u);
       },
       [](const TShellLink& l) {
         EXPECT_EQ(l.IconFile(), "C:\\KORVANEMAIN\\ICONS.DLL");
         EXPECT_EQ(l.IconIndex(), 4294967295u);
       }},
      {"an icon index alone", [](TShellLink& l) { l.SetIconIndex(5); },
       [](const TShellLink& l) {
         EXPECT_EQ(l.IconFile(), "");
         EXPECT_EQ(l.IconIndex(), 0u);
       }},
      {"a hot key with modifiers", [](TShellLink& l) { l.SetHotKey(0x0E41); },
       [](const TShellLink& l) { EXPECT_EQ(l.HotKey(), 0x0E41); }},
      {"texts beyond ASCII",
       [](TShellLink& l) {
         l.SetProgramFile("D:\\Données\\Prog €.exe");
         l.SetArguments("--taal=Français");
       },
       [](const TShellLink& l) {
         EXPECT_EQ(l.ProgramFile(), "D:\\Données\\Prog €.exe");
         EXPECT_EQ(l.WorkingDirectory(), "D:\\Données\\");
         EXPECT_EQ(l.Arguments(), "--taal=Français");
       }},
  };
  for (const Case& c : cases) {
    TShellLink writer(factory_);
    writer.SetProgramFile("C:\\KORVANEMAIN\\KORVANEMAIN.EXE");
    writer.SetLinkFile("C:\\KORVANE.lnk");
    c.set(writer);
    writer.Write();
    TShellLink reader(factory_);
    // The lowercase path must find the file written above. The preset wsMaximized shows whether
    // Read replaces the window state.
    reader.SetLinkFile("c:\\korvane.lnk");
    reader.SetWindowState(wsMaximized);
    reader.Read();
    SCOPED_TRACE(c.what);
    c.check(reader);
    // Read never changes the link path that was set.
    EXPECT_EQ(reader.LinkFile(), "c:\\korvane.lnk");
  }
}

TEST_F(ShellLinkFileTest, WriteReplacesAnExistingLink) {
  // An existing 4000-byte file that is not a link must be replaced on the first write.
  test::WriteFile(prefix_.C() / "KORVANE.lnk", std::string(4000, 'x'));
  TShellLink link(factory_);
  link.SetProgramFile("C:\\KORVANEMAIN\\KORVANEMAIN.EXE");
  link.SetLinkFile("C:\\KORVANE.lnk");
  link.SetDescription("first");
  link.Write();
  link.SetDescription("second");
  link.Write();
  // The description is cleared so that the value checked below can only have come from the file.
  link.SetDescription("");
  link.Read();
  EXPECT_EQ(link.Description(), "second");
  // Both writes replaced the same file and left nothing else in C:.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(prefix_.C()), {}), 1);
}

TEST_F(ShellLinkFileTest, ShowCommandSevenLeavesTheState) {
  ShellLinkObject object(prefix_.Files());
  object.SetShowCmd(7);
  ASSERT_EQ(object.Save(u"C:\\SEVEN.lnk", false), S_OK);
  TShellLink link(factory_);
  link.SetLinkFile("C:\\SEVEN.lnk");
  link.SetWindowState(wsMinimized);
  link.Read();
  // Show command 7 read from a real file leaves the state set before Read.
  EXPECT_EQ(link.WindowState(), wsMinimized);
}

TEST_F(ShellLinkFileTest, FailuresAfterTheObjectAreSilent) {
  TShellLink link(factory_);
  link.SetProgramFile("C:\\P.EXE");
  // Once the object exists, a failed save or load raises nothing: an empty path, a missing folder
  // and an unknown drive each fail quietly.
  for (const char* path : {"", "C:\\MISSING\\K.lnk", "Q:\\K.lnk"}) {
    link.SetLinkFile(path);
    EXPECT_NO_THROW(link.Write()) << path;
  }
  // None of the failed writes left a file in C:.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(prefix_.C()), {}), 0);

  link.SetDescription("stale");
  link.SetLinkFile("C:\\MISSING.lnk");
  EXPECT_NO_THROW(link.Read());
  // A failed load clears the fields it would have read but keeps the link path.
  EXPECT_EQ(link.Description() + link.ProgramFile() + link.WorkingDirectory(), "");
  EXPECT_EQ(link.LinkFile(), "C:\\MISSING.lnk");
}

}  // namespace
}  // namespace setup
