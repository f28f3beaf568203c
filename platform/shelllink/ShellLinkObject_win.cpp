// The link object on Windows: the shell's own, created through the component-object
// services of the calling thread's apartment, seen through our interfaces. The shell's
// IShellLinkA speaks the system's ANSI code page; our interfaces speak UTF-8.
#include <windows.h>
//
#include <objidl.h>
#include <shlobj.h>

#include <cstring>
#include <vector>

#include "platform/base/TextCodec.h"
#include "platform/base/WideText_win.h"
#include "platform/shelllink/ShellLinkObject.h"

namespace setup {
namespace {

// Converts a text between two code pages by way of UTF-16. Each conversion first asks for the
// needed length with a null buffer, then converts into a buffer of exactly that length. The
// explicit sizes keep any NUL out of the result. An empty text returns early, because a conversion
// call with a zero input length fails.
std::string Recode(std::string_view text, UINT from, UINT to) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int wideLength = MultiByteToWideChar(from, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
  MultiByteToWideChar(from, 0, text.data(), size, wide.data(), wideLength);
  const int length =
      WideCharToMultiByte(to, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(to, 0, wide.data(), wideLength, out.data(), length, nullptr, nullptr);
  return out;
}

// The shell is handed texts in the system ANSI code page; characters that the page lacks become
// WideCharToMultiByte's default character.
std::string ToAnsi(const char* utf8) {
  return Recode(utf8, CP_UTF8, CP_ACP);
}

// Reads an ANSI text through get, then hands it out in UTF-8 within cch characters.
template <typename Get>
HRESULT GetText(char* buffer, int cch, Get get) {
  if (!buffer) return E_POINTER;
  if (cch <= 0) return E_INVALIDARG;
  // The shell writes into a fixed scratch buffer, zeroed so it holds a NUL-ended text even when
  // the getter fails and writes nothing. The caller's cch limits only the UTF-8 copy made
  // afterwards.
  std::vector<char> ansi(INFOTIPSIZE + MAX_PATH + 1, '\0');
  const HRESULT result = get(ansi.data(), static_cast<int>(ansi.size()));
  // Building the view from a char pointer takes the text up to its first NUL, not the whole
  // scratch buffer.
  const std::string utf8 = Recode(ansi.data(), CP_ACP, CP_UTF8);
  const std::string_view cut = CutUtf8(utf8, static_cast<std::size_t>(cch) - 1);
  std::memcpy(buffer, cut.data(), cut.size());
  buffer[cut.size()] = '\0';
  // The shell's result is returned as it is, even on failure; the buffer still gets whatever text
  // the scratch buffer held.
  return result;
}

template <typename Set>
HRESULT SetText(const char* text, Set set) {
  if (!text) return E_INVALIDARG;
  // The temporary ANSI string lives until the end of the full expression, so its pointer stays
  // valid for the whole shell call.
  return set(ToAnsi(text).c_str());
}

// Holds one reference to each of two interfaces of the same shell object. Copying is deleted so
// that each reference is released exactly once, in the destructor.
class SystemShellLink final : public IShellLinkA, public IPersistFile {
 public:
  SystemShellLink(::IShellLinkA* link, ::IPersistFile* file) : link_(link), file_(file) {}
  SystemShellLink(const SystemShellLink&) = delete;
  SystemShellLink& operator=(const SystemShellLink&) = delete;
  ~SystemShellLink() override {
    file_->Release();
    link_->Release();
  }

  HRESULT GetPath(char* file, int cch, WIN32_FIND_DATAA* findData, std::uint32_t flags) override {
    ::WIN32_FIND_DATAA data{};
    const HRESULT result = GetText(file, cch, [&](char* ansi, int size) {
      return link_->GetPath(ansi, size, findData ? &data : nullptr, flags);
    });
    if (findData) {
      findData->dwFileAttributes = data.dwFileAttributes;
      findData->ftCreationTime = {data.ftCreationTime.dwLowDateTime,
                                  data.ftCreationTime.dwHighDateTime};
      findData->ftLastAccessTime = {data.ftLastAccessTime.dwLowDateTime,
                                    data.ftLastAccessTime.dwHighDateTime};
      findData->ftLastWriteTime = {data.ftLastWriteTime.dwLowDateTime,
                                   data.ftLastWriteTime.dwHighDateTime};
      findData->nFileSizeHigh = data.nFileSizeHigh;
      findData->nFileSizeLow = data.nFileSizeLow;
      std::memcpy(findData->cFileName, data.cFileName, sizeof findData->cFileName);
      std::memcpy(findData->cAlternateFileName, data.cAlternateFileName,
                  sizeof findData->cAlternateFileName);
    }
    return result;
  }
  HRESULT GetDescription(char* name, int cch) override {
    return GetText(name, cch,
                   [&](char* ansi, int size) { return link_->GetDescription(ansi, size); });
  }
  HRESULT SetDescription(const char* name) override {
    return SetText(name, [&](const char* ansi) { return link_->SetDescription(ansi); });
  }
  HRESULT GetWorkingDirectory(char* dir, int cch) override {
    return GetText(dir, cch,
                   [&](char* ansi, int size) { return link_->GetWorkingDirectory(ansi, size); });
  }
  HRESULT SetWorkingDirectory(const char* dir) override {
    return SetText(dir, [&](const char* ansi) { return link_->SetWorkingDirectory(ansi); });
  }
  HRESULT GetArguments(char* args, int cch) override {
    return GetText(args, cch,
                   [&](char* ansi, int size) { return link_->GetArguments(ansi, size); });
  }
  HRESULT SetArguments(const char* args) override {
    return SetText(args, [&](const char* ansi) { return link_->SetArguments(ansi); });
  }
  HRESULT GetHotkey(std::uint16_t* hotkey) override {
    if (!hotkey) return E_POINTER;
    WORD key = 0;
    const HRESULT result = link_->GetHotkey(&key);
    *hotkey = key;
    return result;
  }
  HRESULT SetHotkey(std::uint16_t hotkey) override { return link_->SetHotkey(hotkey); }
  // The int pointer is passed straight through, a null one included, so the shell's own result for
  // it is returned.
  HRESULT GetShowCmd(int* showCmd) override { return link_->GetShowCmd(showCmd); }
  HRESULT SetShowCmd(int showCmd) override { return link_->SetShowCmd(showCmd); }
  HRESULT GetIconLocation(char* iconPath, int cch, int* iconIndex) override {
    // Checked here because the index pointer is handed on to the shell inside the getter.
    if (!iconIndex) return E_POINTER;
    return GetText(iconPath, cch, [&](char* ansi, int size) {
      return link_->GetIconLocation(ansi, size, iconIndex);
    });
  }
  HRESULT SetIconLocation(const char* iconPath, int iconIndex) override {
    return SetText(iconPath,
                   [&](const char* ansi) { return link_->SetIconLocation(ansi, iconIndex); });
  }
  HRESULT SetPath(const char* file) override {
    return SetText(file, [&](const char* ansi) { return link_->SetPath(ansi); });
  }

  HRESULT Load(const char16_t* fileName, std::uint32_t mode) override {
    if (!fileName) return E_INVALIDARG;
    // On Windows OLECHAR is a 16-bit unit like char16_t, so the name is passed on as it is, and so
    // is the mode.
    return file_->Load(reinterpret_cast<LPCOLESTR>(fileName), mode);
  }
  HRESULT Save(const char16_t* fileName, bool remember) override {
    if (!fileName) return E_INVALIDARG;
    // Our bool is turned into the system BOOL that IPersistFile::Save takes.
    return file_->Save(reinterpret_cast<LPCOLESTR>(fileName), remember ? TRUE : FALSE);
  }

 private:
  ::IShellLinkA* link_;
  ::IPersistFile* file_;
};

}  // namespace

// Creates the shell's in-process link object for IShellLinkA, then asks it for IPersistFile. If
// that query fails, the first reference is released before the throw so it does not leak. Each
// failure is thrown as an OleSysError that carries the system's result.
std::shared_ptr<IUnknown> ShellLinkObjectFactory::CreateComObject(const GUID& clsid) const {
  if (!(clsid == CLSID_ShellLink)) throw OleSysError(REGDB_E_CLASSNOTREG);
  ::IShellLinkA* link = nullptr;
  const HRESULT created = CoCreateInstance(::CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                           ::IID_IShellLinkA, reinterpret_cast<void**>(&link));
  if (FAILED(created)) throw OleSysError(created);
  ::IPersistFile* file = nullptr;
  const HRESULT cast = link->QueryInterface(::IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (FAILED(cast)) {
    link->Release();
    throw OleSysError(cast);
  }
  return std::make_shared<SystemShellLink>(link, file);
}

}  // namespace setup
