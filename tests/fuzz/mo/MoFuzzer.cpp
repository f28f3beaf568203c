// Feeds arbitrary bytes to the MO catalogue reader: it must reject or read them,
// never read outside them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/gettext/MoCatalog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto catalog = setup::MoCatalog::Parse(bytes);
  if (!catalog) return 0;
  volatile bool utf8 = catalog->DeclaresUtf8();
  (void)utf8;
  for (const std::string_view key : {std::string_view("Volgende >"), bytes.substr(0, 16)}) {
    if (const auto found = catalog->Lookup(key)) {
      volatile char first = found->empty() ? '\0' : found->front();
      (void)first;
    }
  }
  return 0;
}
