/*
 * Finds a catalogue carried as a resource of type CATALOGUE in the running program's own image and
 * returns a view of its bytes, or nothing when the code is unusable or the resource is absent or
 * empty.
 */
#include <windows.h>

#include <string>

#include "platform/gettext/ProgramCatalogues.h"

namespace setup {

std::optional<std::string_view> CatalogueInProgram(std::string_view code) {
  if (code.empty() || code.size() > 8) return std::nullopt;
  std::wstring name;
  for (const char c : code) {
    // Only lower-case ASCII letters make a name: "fr" becomes L"FR", while "FR" or "pt_BR" find
    // nothing.
    if (c < 'a' || c > 'z') return std::nullopt;
    name += static_cast<wchar_t>(c - 'a' + 'A');
  }
  // A null module name gives the handle of the program's own executable.
  HMODULE program = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(program, name.c_str(), L"CATALOGUE");
  if (!found) return std::nullopt;
  HGLOBAL loaded = LoadResource(program, found);
  const DWORD size = SizeofResource(program, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes || size == 0) return std::nullopt;
  // A resource stays mapped with the image for the whole run.
  return std::string_view(static_cast<const char*>(bytes), size);
}

}  // namespace setup
