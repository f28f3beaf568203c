/*
 * Turns a failure code into an EOleSysError. Codes in the table get its fixed text, and any other
 * code gets "Unknown error 0x" and its hex digits.
 */
#include "platform/shelllink/ComObject.h"

#include <cstdio>
#include <string_view>

namespace setup {

EOleSysError OleSysError(HRESULT code) {
  // The system's own texts: they come in the system's language, not the program's.
  static constexpr std::pair<HRESULT, std::string_view> kMessages[] = {
      {REGDB_E_CLASSNOTREG, "Class not registered"},
      {CO_E_NOTINITIALIZED, "CoInitialize has not been called."},
      {E_NOINTERFACE, "No such interface supported"},
      {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
      {E_FAIL, "Unspecified error"},
      {E_INVALIDARG, "The parameter is incorrect."},
  };
  for (const auto& [known, message] : kMessages)
    if (known == code) return EOleSysError(std::string(message), code);
  char text[40];
  // The cast to unsigned prints a negative code as eight hex digits; for example 0x80070005 gives
  // "Unknown error 0x80070005".
  std::snprintf(text, sizeof text, "Unknown error 0x%08X", static_cast<unsigned>(code));
  return EOleSysError(text, code);
}

}  // namespace setup
