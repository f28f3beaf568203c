// TShellLink: the fields of one Windows shell link, written to or read from the link
// file named by LinkFile through the shell's link object.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/TextSettings.h"
#include "platform/shelllink/ComObject.h"

namespace setup {

enum TWindowState { wsNormal, wsMinimized, wsMaximized };

class TShellLink {
 public:
  // Link objects come from the factory, one for each Read or Write.
  explicit TShellLink(const ComObjectFactory& factory);
  virtual ~TShellLink() = default;

  // The properties, in their declaration order. Setting one has no side effect.
  const std::string& Arguments() const { return arguments_; }
  void SetArguments(std::string value) { arguments_ = std::move(value); }
  const std::string& Description() const { return description_; }
  void SetDescription(std::string value) { description_ = std::move(value); }
  const std::string& IconFile() const { return iconFile_; }
  void SetIconFile(std::string value) { iconFile_ = std::move(value); }
  std::uint32_t IconIndex() const { return iconIndex_; }
  void SetIconIndex(std::uint32_t value) { iconIndex_ = value; }
  std::uint16_t HotKey() const { return hotKey_; }
  void SetHotKey(std::uint16_t value) { hotKey_ = value; }
  const std::string& LinkFile() const { return linkFile_; }
  void SetLinkFile(std::string value) { linkFile_ = std::move(value); }
  const std::string& ProgramFile() const { return programFile_; }
  void SetProgramFile(std::string value) { programFile_ = std::move(value); }
  TWindowState WindowState() const { return windowState_; }
  void SetWindowState(TWindowState value) { windowState_ = value; }
  const std::string& WorkingDirectory() const { return workingDirectory_; }
  void SetWorkingDirectory(std::string value) { workingDirectory_ = std::move(value); }

  // Saves the properties as LinkFile; an empty WorkingDirectory is first set to the
  // folder part of ProgramFile. Raises only when no link object can be had; a file
  // that cannot be written is passed over in silence.
  void Write();
  // Loads LinkFile and takes every property but LinkFile from it; WindowState stays
  // when the link's show command is none of the three it stands for. Raises only when
  // no link object can be had; a missing or unreadable file gives empty texts.
  void Read();

  // The text properties by name, in declaration order.
  static const TextSettingTable<TShellLink>& TextSettings();

 private:
  const ComObjectFactory& factory_;
  std::string arguments_;
  std::string description_;
  std::string iconFile_;
  std::uint32_t iconIndex_ = 0;
  std::uint16_t hotKey_ = 0;
  std::string linkFile_;
  std::string programFile_;
  TWindowState windowState_ = wsNormal;
  std::string workingDirectory_;
};

}  // namespace setup
