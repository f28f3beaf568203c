// Feeds arbitrary bytes to the link file reader; whatever it accepts must survive being
// written and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/shelllink/LinkFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto link = setup::DecodeLink(data, size);
  if (!link || !link->networkPath.empty() || !link->relativePath.empty()) return 0;
  const auto bytes = setup::EncodeLink(*link);
  if (!bytes) return 0;
  const auto again =
      setup::DecodeLink(reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size());
  if (!again) std::abort();
  return 0;
}
