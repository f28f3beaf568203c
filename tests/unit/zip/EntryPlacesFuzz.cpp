// Whatever bytes an archive holds: the entries it places never share data, and the
// decoder never yields more than an entry declares, whatever the password.
#include <sys/mman.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <variant>

#include "engine/EntryPlaces.h"
#include "engine/RawEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The archive lives in a memory file because ReadEntryPlaces and Decode read by descriptor.
  const int fd = memfd_create("archive", MFD_CLOEXEC);
  // A short write would leave the checks running on partial input, so it aborts instead.
  if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  int error = 0;
  // libzip keeps the descriptor it is given once the open succeeds, so a duplicate is handed over
  // and fd stays usable. On failure the duplicate is closed here.
  const int handed = dup(fd);
  zip_t* archive = zip_fdopen(handed, ZIP_RDONLY, &error);
  if (!archive) {
    close(handed);
    close(fd);
    return 0;
  }
  auto result = setup::engine::ReadEntryPlaces(fd, archive);
  if (auto* places = std::get_if<std::vector<setup::engine::EntryPlace>>(&result)) {
    // A placed entry spans from its local header to the end of its compressed data. Entries whose
    // data offset is zero are skipped.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
    for (const auto& place : *places)
      if (place.data) spans.emplace_back(place.header, place.data + place.compressedSize);
    // After sorting by start, a span ending past the next span's start is an overlap. For example,
    // (0,50) then (40,90) aborts because 50 > 40.
    std::sort(spans.begin(), spans.end());
    for (std::size_t i = 1; i < spans.size(); ++i)
      if (spans[i - 1].second > spans[i].first) std::abort();
    setup::engine::RawEntryReader reader;
    for (zip_uint64_t i = 0; i < places->size(); ++i) {
      zip_stat_t stat;
      if (zip_stat_index(archive, i, 0, &stat) != 0) continue;
      if (!setup::engine::IsRawDecodable(stat, (*places)[i])) continue;
      std::uint64_t yielded = 0;
      // Returning 0 lets decoding go on, and the running total aborts once it exceeds the declared
      // stat.size.
      reader.Decode(fd, stat, (*places)[i], "korvane ", [&](const char*, std::size_t piece) {
        yielded += piece;
        if (yielded > stat.size) std::abort();
        return 0;
      });
    }
  }
  zip_discard(archive);
  close(fd);
  return 0;
}
