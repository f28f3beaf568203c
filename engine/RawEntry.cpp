#include "engine/RawEntry.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "engine/SystemFiles.h"

namespace setup::engine {
namespace {

// Big enough that system calls do not dominate, small enough to keep memory flat.
constexpr std::size_t kChunk = 256 * 1024;
constexpr std::size_t kCipherHeader = 12;

constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

inline std::uint32_t CrcStep(std::uint32_t crc, unsigned char byte) {
  return kCrcTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

// errno 0: the archive ended before the entry's data.
DecodeResult ReadFailed(int error) {
  return {DecodeResult::kDamaged, error ? ZIP_ER_READ : ZIP_ER_EOF, error};
}

}  // namespace

TraditionalCipher::TraditionalCipher(const std::string& password) {
  for (const char c : password) {
    key0_ = CrcStep(key0_, static_cast<unsigned char>(c));
    key1_ = (key1_ + (key0_ & 0xFF)) * 134775813u + 1;
    key2_ = CrcStep(key2_, static_cast<unsigned char>(key1_ >> 24));
  }
}

// One pass with the keys in registers: the cipher's chain of table look-ups is the whole
// cost, so nothing else may sit in the loop.
void TraditionalCipher::Decrypt(unsigned char* data, std::size_t size) {
  std::uint32_t k0 = key0_;
  std::uint32_t k1 = key1_;
  std::uint32_t k2 = key2_;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint32_t t = (k2 | 2) & 0xFFFF;
    const auto plain = static_cast<unsigned char>(data[i] ^ ((t * (t ^ 1)) >> 8));
    data[i] = plain;
    k0 = kCrcTable[(k0 ^ plain) & 0xFF] ^ (k0 >> 8);
    k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
    k2 = kCrcTable[(k2 ^ (k1 >> 24)) & 0xFF] ^ (k2 >> 8);
  }
  key0_ = k0;
  key1_ = k1;
  key2_ = k2;
}

bool IsRawDecodable(const zip_stat_t& stat, const EntryPlace& place) {
  const zip_uint64_t need = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC |
                            ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
  if ((stat.valid & need) != need || place.data == 0) return false;
  if (stat.comp_method != ZIP_CM_STORE && stat.comp_method != ZIP_CM_DEFLATE) return false;
  const bool flagged = place.flags & 1;
  if (stat.encryption_method == ZIP_EM_NONE) return !flagged;
  return stat.encryption_method == ZIP_EM_TRAD_PKWARE && flagged;
}

RawEntryReader::RawEntryReader() : in_(kChunk), out_(kChunk) {}

DecodeResult RawEntryReader::Decode(NativeFile fd, const zip_stat_t& stat, const EntryPlace& place,
                                    const std::string& password, const Sink& sink) {
  std::uint64_t offset = place.data;
  std::uint64_t length = place.compressedSize;
  TraditionalCipher cipher(password);
  const bool encrypted = stat.encryption_method == ZIP_EM_TRAD_PKWARE;
  if (encrypted) {
    if (length < kCipherHeader) return {DecodeResult::kDamaged, ZIP_ER_INCONS, 0};
    unsigned char header[kCipherHeader];
    if (int error = 0; !ReadAt(fd, offset, header, sizeof header, error)) return ReadFailed(error);
    cipher.Decrypt(header, sizeof header);
    // The last header byte repeats the top of the time (when the sizes follow the data)
    // or of the CRC: the only sign of a wrong password before the data.
    const auto check =
        static_cast<unsigned char>((place.flags & 8) ? place.dosTime >> 8 : stat.crc >> 24);
    if (header[kCipherHeader - 1] != check) return {DecodeResult::kWrongPassword, 0, 0};
    offset += kCipherHeader;
    length -= kCipherHeader;
  }
  std::uint32_t crc = 0;
  TraditionalCipher* keys = encrypted ? &cipher : nullptr;
  const DecodeResult result = stat.comp_method == ZIP_CM_STORE
                                  ? Copy(fd, offset, length, stat.size, keys, sink, crc)
                                  : Inflate(fd, offset, length, stat.size, keys, sink, crc);
  if (result.kind != DecodeResult::kDone) return result;
  if (crc != stat.crc) return {DecodeResult::kDamaged, ZIP_ER_CRC, 0};
  return result;
}

DecodeResult RawEntryReader::Copy(NativeFile fd, std::uint64_t offset, std::uint64_t length,
                                  std::uint64_t size, TraditionalCipher* cipher, const Sink& sink,
                                  std::uint32_t& crc) {
  std::uint64_t written = 0;
  while (length > 0) {
    const auto part = static_cast<std::size_t>(std::min<std::uint64_t>(length, in_.size()));
    if (written + part > size) return {DecodeResult::kTooLong, ZIP_ER_INCONS, 0};
    if (int error = 0; !ReadAt(fd, offset, in_.data(), part, error)) return ReadFailed(error);
    if (cipher) cipher->Decrypt(in_.data(), part);
    crc = static_cast<std::uint32_t>(crc32(crc, in_.data(), static_cast<uInt>(part)));
    if (const int error = sink(reinterpret_cast<const char*>(in_.data()), part))
      return {DecodeResult::kWriteFailed, 0, error};
    offset += part;
    length -= part;
    written += part;
  }
  if (written != size) return {DecodeResult::kDamaged, ZIP_ER_INCONS, 0};
  return {};
}

DecodeResult RawEntryReader::Inflate(NativeFile fd, std::uint64_t offset, std::uint64_t length,
                                     std::uint64_t size, TraditionalCipher* cipher,
                                     const Sink& sink, std::uint32_t& crc) {
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return {DecodeResult::kDamaged, ZIP_ER_MEMORY, 0};
  struct Ender {
    z_stream* stream;
    ~Ender() { inflateEnd(stream); }
  } ender{&stream};
  std::uint64_t written = 0;
  for (;;) {
    if (stream.avail_in == 0 && length > 0) {
      const auto part = static_cast<std::size_t>(std::min<std::uint64_t>(length, in_.size()));
      if (int error = 0; !ReadAt(fd, offset, in_.data(), part, error)) return ReadFailed(error);
      if (cipher) cipher->Decrypt(in_.data(), part);
      stream.next_in = in_.data();
      stream.avail_in = static_cast<uInt>(part);
      offset += part;
      length -= part;
    }
    stream.next_out = out_.data();
    stream.avail_out = static_cast<uInt>(out_.size());
    const int status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END)
      return {DecodeResult::kDamaged,
              status == Z_MEM_ERROR ? ZIP_ER_MEMORY : ZIP_ER_COMPRESSED_DATA, 0};
    const std::size_t produced = out_.size() - stream.avail_out;
    if (produced > size - written) return {DecodeResult::kTooLong, ZIP_ER_INCONS, 0};
    if (produced > 0) {
      crc = static_cast<std::uint32_t>(crc32(crc, out_.data(), static_cast<uInt>(produced)));
      if (const int error = sink(reinterpret_cast<const char*>(out_.data()), produced))
        return {DecodeResult::kWriteFailed, 0, error};
      written += produced;
    }
    if (status == Z_STREAM_END) break;
  }
  if (written != size) return {DecodeResult::kDamaged, ZIP_ER_INCONS, 0};
  return {};
}

}  // namespace setup::engine
