// The shell's link object: the fields of one shell link, set and read through
// IShellLinkA and saved to or loaded from a ".lnk" file through IPersistFile.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/FileSystem.h"
#include "platform/shelllink/ComObject.h"
#include "platform/shelllink/LinkFormat.h"

namespace setup {

inline constexpr std::uint32_t SLGP_SHORTPATH = 0x1;
inline constexpr std::uint32_t SLGP_UNCPRIORITY = 0x2;
inline constexpr std::uint32_t SLGP_RAWPATH = 0x4;
#ifndef STGM_READ  // the system's headers define it alike
inline constexpr std::uint32_t STGM_READ = 0x0;
#endif

struct FILETIME {
  std::uint32_t dwLowDateTime = 0;
  std::uint32_t dwHighDateTime = 0;
};

struct WIN32_FIND_DATAA {
  std::uint32_t dwFileAttributes = 0;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  std::uint32_t nFileSizeHigh = 0;
  std::uint32_t nFileSizeLow = 0;
  std::uint32_t dwReserved0 = 0;
  std::uint32_t dwReserved1 = 0;
  char cFileName[260] = {};
  char cAlternateFileName[14] = {};
};

// Texts are NUL-terminated 8-bit texts; a getter fills its buffer of cch characters
// with at most cch - 1 of them and a NUL.
class IShellLinkA : public virtual IUnknown {
 public:
  virtual HRESULT GetPath(char* file, int cch, WIN32_FIND_DATAA* findData, std::uint32_t flags) = 0;
  virtual HRESULT GetDescription(char* name, int cch) = 0;
  virtual HRESULT SetDescription(const char* name) = 0;
  virtual HRESULT GetWorkingDirectory(char* dir, int cch) = 0;
  virtual HRESULT SetWorkingDirectory(const char* dir) = 0;
  virtual HRESULT GetArguments(char* args, int cch) = 0;
  virtual HRESULT SetArguments(const char* args) = 0;
  virtual HRESULT GetHotkey(std::uint16_t* hotkey) = 0;
  virtual HRESULT SetHotkey(std::uint16_t hotkey) = 0;
  virtual HRESULT GetShowCmd(int* showCmd) = 0;
  virtual HRESULT SetShowCmd(int showCmd) = 0;
  virtual HRESULT GetIconLocation(char* iconPath, int cch, int* iconIndex) = 0;
  virtual HRESULT SetIconLocation(const char* iconPath, int iconIndex) = 0;
  virtual HRESULT SetPath(const char* file) = 0;
};

// File names are UTF-16 Windows path texts.
class IPersistFile : public virtual IUnknown {
 public:
  virtual HRESULT Load(const char16_t* fileName, std::uint32_t mode) = 0;
  virtual HRESULT Save(const char16_t* fileName, bool remember) = 0;
};

// Our link object; link file paths are resolved on the given drives.
class ShellLinkObject final : public IShellLinkA, public IPersistFile {
 public:
  explicit ShellLinkObject(const FileSystem& files) : files_(files) {}

  HRESULT GetPath(char* file, int cch, WIN32_FIND_DATAA* findData, std::uint32_t flags) override;
  HRESULT GetDescription(char* name, int cch) override;
  HRESULT SetDescription(const char* name) override;
  HRESULT GetWorkingDirectory(char* dir, int cch) override;
  HRESULT SetWorkingDirectory(const char* dir) override;
  HRESULT GetArguments(char* args, int cch) override;
  HRESULT SetArguments(const char* args) override;
  HRESULT GetHotkey(std::uint16_t* hotkey) override;
  HRESULT SetHotkey(std::uint16_t hotkey) override;
  HRESULT GetShowCmd(int* showCmd) override;
  HRESULT SetShowCmd(int showCmd) override;
  HRESULT GetIconLocation(char* iconPath, int cch, int* iconIndex) override;
  HRESULT SetIconLocation(const char* iconPath, int iconIndex) override;
  HRESULT SetPath(const char* file) override;

  HRESULT Load(const char16_t* fileName, std::uint32_t mode) override;
  HRESULT Save(const char16_t* fileName, bool remember) override;

 private:
  const FileSystem& files_;
  LinkData link_;
};

// Makes ShellLinkObject for CLSID_ShellLink; any other class is not registered.
class ShellLinkObjectFactory : public ComObjectFactory {
 public:
  explicit ShellLinkObjectFactory(const FileSystem& files) : files_(files) {}
  std::shared_ptr<IUnknown> CreateComObject(const GUID& clsid) const override;

 private:
  const FileSystem& files_;
};

}  // namespace setup
