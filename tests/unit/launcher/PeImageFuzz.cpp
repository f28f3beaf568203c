// Feeds arbitrary bytes to the program file reader, as a program file, and to the icon
// converter, as an icon image: whatever they answer stays within what was given, and
// every PNG made has its signature.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/launcher/PeImage_posix.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string file = "/tmp/pe-image-fuzz-" + std::to_string(::getpid()) + ".exe";
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  (void)setup::PeMachine(file);
  if (const auto icon = setup::PeLargestIcon(file)) {
    if (icon->size() > size) std::abort();
    (void)setup::IconImageToPng(*icon);
  }
  if (const auto png = setup::IconImageToPng(bytes))
    if (!setup::PngWidth(*png)) std::abort();
  return 0;
}
