// The common entries decoded straight from the archive's bytes: stored or deflated, plain
// or with traditional PKWARE encryption, decrypted a buffer at a time and inflated with
// zlib. Writes stop as soon as an entry yields more than it declares.
#pragma once

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Descriptor.h"
#include "engine/EntryPlaces.h"

namespace setup::engine {

// The three keys of traditional PKWARE encryption.
class TraditionalCipher {
 public:
  explicit TraditionalCipher(const std::string& password);
  void Decrypt(unsigned char* data, std::size_t size);

 private:
  std::uint32_t key0_ = 305419896;
  std::uint32_t key1_ = 591751049;
  std::uint32_t key2_ = 878082192;
};

// Whether the entry is one this reader decodes; the archive library takes the others.
bool IsRawDecodable(const zip_stat_t& stat, const EntryPlace& place);

// How decoding ended.
struct DecodeResult {
  enum Kind { kDone, kWrongPassword, kDamaged, kTooLong, kWriteFailed } kind = kDone;
  int zipError = 0;     // ZIP_ER_* for kDamaged and kTooLong
  int systemError = 0;  // errno for a failed read or write
};

class RawEntryReader {
 public:
  // Takes a piece of the entry's content; returns 0 or the system's error number.
  using Sink = std::function<int(const char* data, std::size_t size)>;

  RawEntryReader();
  // Decodes the entry at place; an encrypted one opens with password only.
  DecodeResult Decode(NativeFile fd, const zip_stat_t& stat, const EntryPlace& place,
                      const std::string& password, const Sink& sink);

 private:
  DecodeResult Copy(NativeFile fd, std::uint64_t offset, std::uint64_t length, std::uint64_t size,
                    TraditionalCipher* cipher, const Sink& sink, std::uint32_t& crc);
  DecodeResult Inflate(NativeFile fd, std::uint64_t offset, std::uint64_t length,
                       std::uint64_t size, TraditionalCipher* cipher, const Sink& sink,
                       std::uint32_t& crc);

  std::vector<unsigned char> in_;
  std::vector<unsigned char> out_;
};

}  // namespace setup::engine
