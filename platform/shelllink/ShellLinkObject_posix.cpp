/*
 * Keeps one link's fields in memory as a LinkData. The IShellLinkA methods hand them out and take
 * them in as UTF-8 texts, and the IPersistFile methods write or read them by encoding to or
 * decoding from the link file's bytes. The getters share CopyOut, which cuts a text to the
 * caller's buffer, and the setters share CopyIn, which refuses a null text. Load replaces the
 * fields only when the whole file decodes, so on any failure the earlier fields stay.
 */
#include "platform/shelllink/ShellLinkObject.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/base/TextCodec.h"
#include "platform/base/WholeFile.h"

namespace setup {
namespace {

// Link files are a few hundred bytes; anything far larger is not one, and is refused
// before it is read into memory.
constexpr std::uintmax_t kMaxLinkFileSize = 16u << 20;

HRESULT CopyOut(std::string_view text, char* buffer, int cch) {
  if (!buffer) return E_POINTER;
  // A cch of zero leaves no room even for the NUL, so it is refused before cch - 1 could wrap
  // round to a huge size_t.
  if (cch <= 0) return E_INVALIDARG;
  // The cut is at most cch - 1 bytes, so the NUL written after it always fits in the buffer.
  const std::string_view cut = CutUtf8(text, static_cast<std::size_t>(cch) - 1);
  std::memcpy(buffer, cut.data(), cut.size());
  buffer[cut.size()] = '\0';
  return S_OK;
}

// A null text is refused and the field keeps its value; an empty text clears the field.
HRESULT CopyIn(const char* text, std::string& field) {
  if (!text) return E_INVALIDARG;
  field = text;
  return S_OK;
}

// Turns an errno value from saving into a storage result: missing path parts give path-not-found,
// permission, read-only and directory cases give access-denied, and every other value gives a
// write fault.
HRESULT FromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return STG_E_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return STG_E_ACCESSDENIED;
    default:
      return STG_E_WRITEFAULT;
  }
}

}  // namespace

HRESULT ShellLinkObject::GetPath(char* file, int cch, WIN32_FIND_DATAA* findData,
                                 std::uint32_t flags) {
  // Picks the text to hand out: the local target, or the network path when SLGP_UNCPRIORITY is
  // asked and one is held, or the relative path when the chosen one is empty; a link holding only
  // a relative path gives that.
  const std::string* path = &link_.targetPath;
  if ((flags & SLGP_UNCPRIORITY) && !link_.networkPath.empty()) path = &link_.networkPath;
  if (path->empty()) path = &link_.relativePath;
  if (findData) {
    *findData = WIN32_FIND_DATAA{};
    findData->dwFileAttributes = link_.fileAttributes;
    findData->nFileSizeLow = link_.fileSize;
    // The name is the part after the last backslash or colon; when neither occurs, npos + 1 wraps
    // to 0 and the whole path is taken. "C:\DIR\PROG.EXE" gives "PROG.EXE". One byte is left over
    // so the zeroed last byte of cFileName ends the name.
    const std::string_view name =
        CutUtf8(std::string_view(*path).substr(path->find_last_of("\\:") + 1),
                sizeof findData->cFileName - 1);
    std::memcpy(findData->cFileName, name.data(), name.size());
  }
  const HRESULT result = CopyOut(*path, file, cch);
  // An empty path is still written as an empty text but reported as S_FALSE, so a caller can tell
  // that the link holds no path.
  return result == S_OK && path->empty() ? S_FALSE : result;
}

HRESULT ShellLinkObject::GetDescription(char* name, int cch) {
  return CopyOut(link_.description, name, cch);
}
HRESULT ShellLinkObject::SetDescription(const char* name) {
  return CopyIn(name, link_.description);
}
HRESULT ShellLinkObject::GetWorkingDirectory(char* dir, int cch) {
  return CopyOut(link_.workingDirectory, dir, cch);
}
HRESULT ShellLinkObject::SetWorkingDirectory(const char* dir) {
  return CopyIn(dir, link_.workingDirectory);
}
HRESULT ShellLinkObject::GetArguments(char* args, int cch) {
  return CopyOut(link_.arguments, args, cch);
}
HRESULT ShellLinkObject::SetArguments(const char* args) {
  return CopyIn(args, link_.arguments);
}

HRESULT ShellLinkObject::GetHotkey(std::uint16_t* hotkey) {
  if (!hotkey) return E_POINTER;
  *hotkey = link_.hotKey;
  return S_OK;
}
HRESULT ShellLinkObject::SetHotkey(std::uint16_t hotkey) {
  link_.hotKey = hotkey;
  return S_OK;
}

HRESULT ShellLinkObject::GetShowCmd(int* showCmd) {
  if (!showCmd) return E_POINTER;
  *showCmd = static_cast<int>(link_.showCommand);
  return S_OK;
}
HRESULT ShellLinkObject::SetShowCmd(int showCmd) {
  link_.showCommand = static_cast<std::uint32_t>(showCmd);
  return S_OK;
}

HRESULT ShellLinkObject::GetIconLocation(char* iconPath, int cch, int* iconIndex) {
  // The index is stored before the text is copied, so a bad buffer still fails with the index
  // already set.
  if (!iconIndex) return E_POINTER;
  *iconIndex = link_.iconIndex;
  return CopyOut(link_.iconLocation, iconPath, cch);
}
HRESULT ShellLinkObject::SetIconLocation(const char* iconPath, int iconIndex) {
  const HRESULT result = CopyIn(iconPath, link_.iconLocation);
  // The index changes only together with the text, so a null path leaves both as they were.
  if (result == S_OK) link_.iconIndex = iconIndex;
  return result;
}

HRESULT ShellLinkObject::SetPath(const char* file) {
  const HRESULT result = CopyIn(file, link_.targetPath);
  // A new target drops the old network path, so SLGP_UNCPRIORITY cannot return a path that belongs
  // to the earlier target.
  if (result == S_OK) link_.networkPath.clear();
  return result;
}

HRESULT ShellLinkObject::Load(const char16_t* fileName, std::uint32_t /*mode*/) {
  if (!fileName) return E_INVALIDARG;
  const auto native = files_.ToNative(Utf16ToUtf8(fileName));
  // A name that the file system cannot map to a native path counts as a missing path.
  if (!native) return STG_E_PATHNOTFOUND;
  std::error_code error;
  // Checked apart from the read so a missing file gives file-not-found rather than a read fault;
  // an error in the check itself also counts as missing.
  if (!std::filesystem::exists(*native, error)) return STG_E_FILENOTFOUND;
  const auto bytes = ReadWholeFile(*native, kMaxLinkFileSize);
  if (!bytes) return STG_E_READFAULT;
  auto link = DecodeLink(reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size());
  // Bytes that are not a well-formed link give E_FAIL, and the current fields are left untouched.
  if (!link) return E_FAIL;
  link_ = std::move(*link);
  return S_OK;
}

HRESULT ShellLinkObject::Save(const char16_t* fileName, bool /*remember*/) {
  if (!fileName || !*fileName) return E_INVALIDARG;
  const auto native = files_.ToNative(Utf16ToUtf8(fileName));
  if (!native) return STG_E_PATHNOTFOUND;
  const auto bytes = EncodeLink(link_);
  // EncodeLink gives no value when a text is too long for the format; that is reported as an
  // invalid argument, and nothing is written.
  if (!bytes) return E_INVALIDARG;
  if (const std::error_code error = SaveWholeFile(*native, *bytes)) return FromErrno(error.value());
  return S_OK;
}

std::shared_ptr<IUnknown> ShellLinkObjectFactory::CreateComObject(const GUID& clsid) const {
  // Any class other than CLSID_ShellLink throws the not-registered result instead of returning
  // null.
  if (clsid != CLSID_ShellLink) throw OleSysError(REGDB_E_CLASSNOTREG);
  return std::make_shared<ShellLinkObject>(files_);
}

}  // namespace setup
