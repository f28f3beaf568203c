#include "shelllink/ShellLink.h"

#include <cstring>
#include <stdexcept>

#include "platform/base/SysUtils.h"
#include "platform/base/TextCodec.h"
#include "platform/shelllink/ShellLinkObject.h"

namespace setup {
namespace {

constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MINIMIZE = 6;

// The getters' buffers hold 256 characters, the NUL included.
constexpr int kBufferSize = 256;

// What a getter left in its buffer; a getter that failed may have left nothing there.
std::string Taken(HRESULT result, const char* buffer) {
  if (FAILED(result)) return {};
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
  if (!iconFile_.empty()) link->SetIconLocation(iconFile_.c_str(), static_cast<int>(iconIndex_));
  link->SetPath(programFile_.c_str());
  switch (windowState_) {
    case wsNormal:
      link->SetShowCmd(SW_SHOWNORMAL);
      break;
    case wsMinimized:
      link->SetShowCmd(SW_MINIMIZE);
      break;
    case wsMaximized:
      link->SetShowCmd(SW_SHOWMAXIMIZED);
      break;
  }
  if (workingDirectory_.empty()) workingDirectory_ = ExtractFilePath(programFile_);
  link->SetWorkingDirectory(workingDirectory_.c_str());
  const std::u16string path = Utf8ToUtf16(linkFile_);
  file->Save(path.c_str(), false);
}

void TShellLink::Read() {
  const std::shared_ptr<IUnknown> object = factory_.CreateComObject(CLSID_ShellLink);
  const auto link = InterfaceCast<IShellLinkA>(object);
  const auto file = InterfaceCast<IPersistFile>(object);

  const std::u16string path = Utf8ToUtf16(linkFile_);
  file->Load(path.c_str(), STGM_READ);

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
    case SW_SHOWNORMAL:
      windowState_ = wsNormal;
      break;
    case SW_SHOWMAXIMIZED:
      windowState_ = wsMaximized;
      break;
    case SW_MINIMIZE:
      windowState_ = wsMinimized;
      break;
    default:
      break;  // a show command the property has no value for leaves it as it was
  }
  workingDirectory_ = Taken(link->GetWorkingDirectory(buffer, kBufferSize), buffer);
}

const std::vector<std::string>& TShellLink::TextSettingPaths() {
  static const std::vector<std::string> paths = {"Arguments", "Description", "IconFile",
                                                 "LinkFile",  "ProgramFile", "WorkingDirectory"};
  return paths;
}

std::string* TShellLink::TextSetting(std::string_view path) {
  std::string* const fields[] = {&arguments_, &description_, &iconFile_,
                                 &linkFile_,  &programFile_, &workingDirectory_};
  const auto& paths = TextSettingPaths();
  for (std::size_t i = 0; i < paths.size(); ++i)
    if (paths[i] == path) return fields[i];
  throw std::out_of_range("TShellLink has no text setting " + std::string(path));
}

std::string TShellLink::GetTextSetting(std::string_view path) const {
  return *const_cast<TShellLink*>(this)->TextSetting(path);
}

void TShellLink::SetTextSetting(std::string_view path, std::string value) {
  *TextSetting(path) = std::move(value);
}

}  // namespace setup
