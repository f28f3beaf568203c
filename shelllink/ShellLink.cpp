/*
 * Writes and reads a Windows shortcut file through a COM shell link object made by the injected
 * factory. Write and Read each create a fresh object and view it both as IShellLinkA, for the
 * fields, and as IPersistFile, to save or load the UTF-16 path of linkFile_. The members are
 * copied into the object before saving, or filled from it after loading. The results of the
 * setters, Save, Load, GetHotkey and GetShowCmd are not checked.
 */
#include "shelllink/ShellLink.h"

#include <cstring>

#include "platform/base/SysUtils.h"
#include "platform/base/TextCodec.h"
#include "platform/shelllink/ShellLinkObject.h"

namespace setup {
namespace {

// These are the show-window commands stored in a link for the three window states.
constexpr int kShowNormal = 1;
constexpr int kShowMaximized = 3;
constexpr int kShowMinimized = 6;

// The getters' buffers hold 256 characters, the NUL included.
constexpr int kBufferSize = 256;

// What a getter left in its buffer; a getter that failed may have left nothing there.
std::string Taken(HRESULT result, const char* buffer) {
  if (FAILED(result)) return {};
  // strnlen stops at 256 characters, so a buffer with no NUL is never read past its end.
  return std::string(buffer, ::strnlen(buffer, kBufferSize));
}

}  // namespace

TShellLink::TShellLink(const ComObjectFactory& factory) : factory_(factory) {}

void TShellLink::Write() {
  const std::shared_ptr<IUnknown> object = factory_.CreateComObject(CLSID_ShellLink);
  const auto link = InterfaceCast<IShellLinkA>(object);
  const auto file = InterfaceCast<IPersistFile>(object);

  link->SetArguments(arguments_.c_str());
  link->SetDescription(description_.c_str());
  link->SetHotkey(hotKey_);
  // The icon location is set only when an icon file is named.
  if (!iconFile_.empty()) link->SetIconLocation(iconFile_.c_str(), static_cast<int>(iconIndex_));
  link->SetPath(programFile_.c_str());
  switch (windowState_) {
    case wsNormal:
      link->SetShowCmd(kShowNormal);
      break;
    case wsMinimized:
      link->SetShowCmd(kShowMinimized);
      break;
    case wsMaximized:
      link->SetShowCmd(kShowMaximized);
      break;
  }
  // An empty working directory is filled in from the program's folder, and that value is also
  // stored back in the member.
  if (workingDirectory_.empty()) workingDirectory_ = ExtractFilePath(programFile_);
  link->SetWorkingDirectory(workingDirectory_.c_str());
  const std::u16string path = Utf8ToUtf16(linkFile_);
  // Passing false to Save keeps the path from becoming the object's current file.
  file->Save(path.c_str(), false);
}

void TShellLink::Read() {
  const std::shared_ptr<IUnknown> object = factory_.CreateComObject(CLSID_ShellLink);
  const auto link = InterfaceCast<IShellLinkA>(object);
  const auto file = InterfaceCast<IPersistFile>(object);

  const std::u16string path = Utf8ToUtf16(linkFile_);
  file->Load(path.c_str(), STGM_READ);

  // One buffer serves every getter, and Taken copies it out right after each call.
  char buffer[kBufferSize];
  arguments_ = Taken(link->GetArguments(buffer, kBufferSize), buffer);
  description_ = Taken(link->GetDescription(buffer, kBufferSize), buffer);
  std::uint16_t hotKey = 0;
  link->GetHotkey(&hotKey);
  hotKey_ = hotKey;
  int iconIndex = 0;
  iconFile_ = Taken(link->GetIconLocation(buffer, kBufferSize, &iconIndex), buffer);
  iconIndex_ = static_cast<std::uint32_t>(iconIndex);
  WIN32_FIND_DATAA findData;
  programFile_ = Taken(link->GetPath(buffer, kBufferSize, &findData, SLGP_UNCPRIORITY), buffer);
  int showCmd = 0;
  link->GetShowCmd(&showCmd);
  switch (showCmd) {
    case kShowNormal:
      windowState_ = wsNormal;
      break;
    case kShowMaximized:
      windowState_ = wsMaximized;
      break;
    case kShowMinimized:
      windowState_ = wsMinimized;
      break;
    default:
      // A state that is left unchanged keeps whatever value the member held before Read.
      break;  // a show command the property has no value for leaves it as it was
  }
  workingDirectory_ = Taken(link->GetWorkingDirectory(buffer, kBufferSize), buffer);
}

// Hot key, icon index and window state are not text settings, so a translation never touches them.
const TextSettingTable<TShellLink>& TShellLink::TextSettings() {
  using Table = TextSettingTable<TShellLink>;
  static const Table table("TShellLink",
                           {Table::Member<&TShellLink::arguments_>("Arguments"),
                            Table::Member<&TShellLink::description_>("Description"),
                            Table::Member<&TShellLink::iconFile_>("IconFile"),
                            Table::Member<&TShellLink::linkFile_>("LinkFile"),
                            Table::Member<&TShellLink::programFile_>("ProgramFile"),
                            Table::Member<&TShellLink::workingDirectory_>("WorkingDirectory")});
  return table;
}

}  // namespace setup
