// TIniFile on Windows: the system's own private profile API writes the key, in the
// system's ANSI code page, as every Windows program that reads the file expects.
#include <windows.h>

#include <string>

#include "platform/base/Exception.h"
#include "platform/base/SysUtils.h"
#include "platform/base/Translate.h"
#include "platform/base/WideText.h"
#include "platform/inifile/IniFile.h"
#include "platform/inifile/IniFileErrors.h"

namespace setup {
namespace {

// The text in the system's ANSI code page; no value when the code page lacks one of its
// characters, which would otherwise reach the file as another one.
std::optional<std::string> ToAnsi(std::string_view text, std::wstring* lacking = nullptr) {
  if (text.empty()) return std::string();
  const std::wstring wide = Utf8ToWide(text);
  for (std::size_t at = 0; at < wide.size(); ++at) {
    BOOL usedDefault = FALSE;
    const int units = at + 1 < wide.size() && IS_HIGH_SURROGATE(wide[at]) ? 2 : 1;
    char out[8];
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data() + at, units,
                                           out, sizeof out, nullptr, &usedDefault);
    if (length <= 0 || usedDefault) {
      if (lacking) *lacking = wide.substr(at, static_cast<std::size_t>(units));
      return std::nullopt;
    }
    at += static_cast<std::size_t>(units - 1);
  }
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr,
                                         0, nullptr, nullptr);
  std::string ansi(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, ansi.data(), length, nullptr,
                      nullptr);
  return ansi;
}

}  // namespace

std::string SettingsCodePageName() {
  const UINT codePage = GetACP();
  // The Windows code pages carry that name; the others (Japanese, Chinese, Korean) are
  // known by their number.
  if (codePage == 874 || (codePage >= 1250 && codePage <= 1258))
    return "Windows-" + std::to_string(codePage);
  return "CP" + std::to_string(codePage);
}

std::optional<std::string> FirstCharacterOutsideCodePage(std::string_view text) {
  std::wstring lacking;
  if (ToAnsi(text, &lacking)) return std::nullopt;
  return WideToUtf8(lacking);
}

std::optional<std::string> TIniFile::ReadString(std::string_view section,
                                                std::string_view ident) const {
  const auto native = files_.ToNative(fileName_);
  if (!native) return std::nullopt;
  // A value no longer than a path, and a marker that no file holds, to tell a missing
  // key from an empty one.
  constexpr wchar_t kMissing[] = L"\x01";
  std::wstring value(32 * 1024, L'\0');
  const std::wstring file = Utf8ToWide(PathText(*native));
  const DWORD length =
      GetPrivateProfileStringW(Utf8ToWide(section).c_str(), Utf8ToWide(ident).c_str(), kMissing,
                               value.data(), static_cast<DWORD>(value.size()), file.c_str());
  value.resize(length);
  if (value == kMissing) return std::nullopt;
  return WideToUtf8(value);
}

void TIniFile::WriteKey(const std::filesystem::path& native, std::string_view section,
                        std::string_view ident, std::string_view value) {
  const auto fail = [&] { return WriteError(fileName_); };
  const auto file = ToAnsi(PathText(native));
  if (!file) throw fail();
  // A read-only file is not replaced, whoever runs Setup (an administrator's write would
  // pass the system's check).
  const DWORD attributes = GetFileAttributesW(ApiPath(native).c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && (attributes & FILE_ATTRIBUTE_READONLY)) throw ReadOnlyFileError(fileName_);
  std::optional<std::string> texts[3];
  const std::string_view sources[3] = {section, ident, value};
  for (int i = 0; i < 3; ++i) {
    std::wstring lacking;
    texts[i] = ToAnsi(sources[i], &lacking);
    if (!texts[i]) throw CodePageError(fileName_, WideToUtf8(lacking));
  }
  if (!WritePrivateProfileStringA(texts[0]->c_str(), texts[1]->c_str(), texts[2]->c_str(),
                                  file->c_str())) {
    // Refused access: to the file when it is there, else to its folder, which takes no
    // new file.
    if (GetLastError() == ERROR_ACCESS_DENIED)
      throw exists ? ReadOnlyFileError(fileName_) : ReadOnlyFolderError(fileName_);
    throw fail();
  }
}

}  // namespace setup
