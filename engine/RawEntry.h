// The common entries decoded straight from the archive's bytes: stored or deflated, plain
// or with traditional PKWARE encryption, decrypted a buffer at a time and inflated with
// zlib. Writes stop as soon as an entry yields more than it declares. An entry is decoded
// piece by piece, so that one writer can carry several entries and decrypt their pieces
// together.
#pragma once

#include <zip.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Descriptor.h"
#include "engine/EntryPlaces.h"

namespace setup::engine {

class TraditionalCipher;

// A piece of one entry's data and the keys that decrypt it.
struct CipherPiece {
  TraditionalCipher* cipher;
  unsigned char* data;
  std::size_t size;
};

// The three keys of traditional PKWARE encryption.
class TraditionalCipher {
 public:
  explicit TraditionalCipher(const std::string& password);
  void Decrypt(unsigned char* data, std::size_t size);
  // Decrypts pieces of different entries, each with its own keys, to the very bytes that
  // Decrypt gives one after the other. Each entry's keys are a chain of look-ups that no
  // core can hurry; the chains of several entries, stepped in one loop, keep a core busy
  // while each of them waits.
  static void DecryptTogether(CipherPiece* pieces, std::size_t count);

 private:
  template <std::size_t N>
  static void StepTogether(CipherPiece* const* pieces, std::size_t size);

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

// Takes a piece of an entry's content; returns 0 or the system's error number.
using EntrySink = std::function<int(const char* data, std::size_t size)>;

// One entry on its way: Begin, then rounds of Read (and decryption of what it read,
// Encrypted) and Drain until Drain says how it ended. Its buffers and inflater serve
// entry after entry.
class RawEntryDecoder {
 public:
  RawEntryDecoder() = default;
  ~RawEntryDecoder();
  RawEntryDecoder(const RawEntryDecoder&) = delete;
  RawEntryDecoder& operator=(const RawEntryDecoder&) = delete;

  // Starts the entry at place, to be read pieceSize bytes at a time; an encrypted one
  // opens with password only. A result when it ends at once (kWrongPassword: another
  // password may begin it again).
  std::optional<DecodeResult> Begin(NativeFile fd, const zip_stat_t& stat, const EntryPlace& place,
                                    const std::string& password, std::size_t pieceSize);
  // Reads the next piece of the entry's data when it needs one; a result when that fails.
  std::optional<DecodeResult> Read();
  // The piece just read, still to be decrypted; none when there is nothing to decrypt.
  std::optional<CipherPiece> Encrypted();
  // Decodes what was read into the sink, through out; the result once the entry ended.
  std::optional<DecodeResult> Drain(std::vector<unsigned char>& out, const EntrySink& sink);
  // Compressed bytes still to read.
  std::uint64_t Left() const { return length_; }

 private:
  std::optional<DecodeResult> Ended();

  std::vector<unsigned char> in_;  // as large as the largest piece asked for so far
  std::size_t pieceSize_ = 0;
  z_stream stream_{};
  bool inflater_ = false;  // stream_ initialised
  NativeFile fd_ = kNoFile;
  std::uint64_t offset_ = 0;
  std::uint64_t length_ = 0;
  std::uint64_t size_ = 0;
  std::uint32_t expectedCrc_ = 0;
  bool deflated_ = false;
  std::optional<TraditionalCipher> cipher_;
  std::size_t piece_ = 0;  // bytes read and not yet drained
  bool fresh_ = false;     // piece_ not decrypted yet
  std::uint64_t written_ = 0;
  std::uint32_t crc_ = 0;
};

// One entry decoded whole, through a decoder of its own.
class RawEntryReader {
 public:
  using Sink = EntrySink;

  RawEntryReader();
  // Decodes the entry at place; an encrypted one opens with password only.
  DecodeResult Decode(NativeFile fd, const zip_stat_t& stat, const EntryPlace& place,
                      const std::string& password, const Sink& sink);

 private:
  RawEntryDecoder decoder_;
  std::vector<unsigned char> out_;
};

}  // namespace setup::engine
