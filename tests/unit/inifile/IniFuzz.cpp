// Feeds arbitrary bytes to the settings file editor as an existing file. Setting a key
// a second time to the same value must change nothing, in every encoding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/inifile/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const auto once = setup::WithProfileStringInFile(file, "SETUP", "TAAL",
                                                   "Donn\xC3\xA9"
                                                   "es");
  if (!once) return 0;
  const auto twice = setup::WithProfileStringInFile(*once, "SETUP", "TAAL",
                                                    "Donn\xC3\xA9"
                                                    "es");
  if (!twice || *twice != *once) std::abort();
  return 0;
}
