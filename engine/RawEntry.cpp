#include "engine/RawEntry.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "engine/SystemFiles.h"

namespace setup::engine {
namespace {

// Big enough that system calls do not dominate, small enough to keep memory flat.
constexpr std::size_t kChunk = 256 * 1024;
constexpr std::size_t kCipherHeader = 12;
// Pieces of more entries than this are stepped in groups: beyond it the keys no longer
// fit the registers of a 64-bit core.
constexpr std::size_t kMostTogether = 4;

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

// One byte through the keys: the whole of the cipher, shared by every loop that runs it.
inline void DecryptByte(std::uint32_t& k0, std::uint32_t& k1, std::uint32_t& k2,
                        unsigned char& byte) {
  const std::uint32_t t = (k2 | 2) & 0xFFFF;
  const auto plain = static_cast<unsigned char>(byte ^ ((t * (t ^ 1)) >> 8));
  byte = plain;
  k0 = CrcStep(k0, plain);
  k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
  k2 = CrcStep(k2, static_cast<unsigned char>(k1 >> 24));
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
  for (std::size_t i = 0; i < size; ++i) DecryptByte(k0, k1, k2, data[i]);
  key0_ = k0;
  key1_ = k1;
  key2_ = k2;
}

// The first size bytes of N pieces, byte by byte in turn; the inner loop unrolled, so that
// the keys of every piece stay in registers.
template <std::size_t N>
void TraditionalCipher::StepTogether(CipherPiece* const* pieces, std::size_t size) {
  std::uint32_t k0[N], k1[N], k2[N];
  unsigned char* data[N];
  for (std::size_t j = 0; j < N; ++j) {
    k0[j] = pieces[j]->cipher->key0_;
    k1[j] = pieces[j]->cipher->key1_;
    k2[j] = pieces[j]->cipher->key2_;
    data[j] = pieces[j]->data;
  }
  for (std::size_t i = 0; i < size; ++i) {
#pragma GCC unroll 4
    for (std::size_t j = 0; j < N; ++j) DecryptByte(k0[j], k1[j], k2[j], data[j][i]);
  }
  for (std::size_t j = 0; j < N; ++j) {
    pieces[j]->cipher->key0_ = k0[j];
    pieces[j]->cipher->key1_ = k1[j];
    pieces[j]->cipher->key2_ = k2[j];
    pieces[j]->data += size;
    pieces[j]->size -= size;
  }
}

void TraditionalCipher::DecryptTogether(CipherPiece* pieces, std::size_t count) {
  for (;;) {
    // The pieces with bytes left, as many as step together, as far as the shortest goes.
    CipherPiece* group[kMostTogether];
    std::size_t members = 0;
    for (std::size_t i = 0; i < count && members < kMostTogether; ++i)
      if (pieces[i].size > 0) group[members++] = &pieces[i];
    if (members == 0) return;
    std::size_t common = group[0]->size;
    for (std::size_t j = 1; j < members; ++j) common = std::min(common, group[j]->size);
    switch (members) {
      case 1:
        group[0]->cipher->Decrypt(group[0]->data, common);
        group[0]->data += common;
        group[0]->size -= common;
        break;
      case 2:
        StepTogether<2>(group, common);
        break;
      case 3:
        StepTogether<3>(group, common);
        break;
      default:
        StepTogether<kMostTogether>(group, common);
        break;
    }
  }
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

RawEntryDecoder::~RawEntryDecoder() {
  if (inflater_) inflateEnd(&stream_);
}

std::optional<DecodeResult> RawEntryDecoder::Begin(NativeFile fd, const zip_stat_t& stat,
                                                   const EntryPlace& place,
                                                   const std::string& password,
                                                   std::size_t pieceSize) {
  if (in_.size() < pieceSize) in_.resize(pieceSize);
  pieceSize_ = pieceSize;
  fd_ = fd;
  offset_ = place.data;
  length_ = place.compressedSize;
  size_ = stat.size;
  expectedCrc_ = stat.crc;
  deflated_ = stat.comp_method != ZIP_CM_STORE;
  cipher_.reset();
  piece_ = 0;
  fresh_ = false;
  written_ = 0;
  crc_ = 0;
  if (stat.encryption_method == ZIP_EM_TRAD_PKWARE) {
    if (length_ < kCipherHeader) return DecodeResult{DecodeResult::kDamaged, ZIP_ER_INCONS, 0};
    unsigned char header[kCipherHeader];
    if (int error = 0; !ReadAt(fd, offset_, header, sizeof header, error)) return ReadFailed(error);
    cipher_.emplace(password);
    cipher_->Decrypt(header, sizeof header);
    // The last header byte repeats the top of the time (when the sizes follow the data)
    // or of the CRC: the only sign of a wrong password before the data.
    const auto check =
        static_cast<unsigned char>((place.flags & 8) ? place.dosTime >> 8 : stat.crc >> 24);
    if (header[kCipherHeader - 1] != check) return DecodeResult{DecodeResult::kWrongPassword, 0, 0};
    offset_ += kCipherHeader;
    length_ -= kCipherHeader;
  }
  if (deflated_) {
    // One inflater for every entry this decoder meets: reset, not made anew.
    const int status = inflater_ ? inflateReset(&stream_) : inflateInit2(&stream_, -MAX_WBITS);
    if (status != Z_OK) return DecodeResult{DecodeResult::kDamaged, ZIP_ER_MEMORY, 0};
    inflater_ = true;
    stream_.next_in = nullptr;
    stream_.avail_in = 0;
  }
  return std::nullopt;
}

std::optional<DecodeResult> RawEntryDecoder::Read() {
  if (piece_ > 0 || length_ == 0) return std::nullopt;
  const auto part = static_cast<std::size_t>(std::min<std::uint64_t>(length_, pieceSize_));
  // A stored entry's data is its content: more of it than declared is refused unread.
  if (!deflated_ && written_ + part > size_)
    return DecodeResult{DecodeResult::kTooLong, ZIP_ER_INCONS, 0};
  if (int error = 0; !ReadAt(fd_, offset_, in_.data(), part, error)) return ReadFailed(error);
  offset_ += part;
  length_ -= part;
  piece_ = part;
  fresh_ = cipher_.has_value();
  if (deflated_) {
    stream_.next_in = in_.data();
    stream_.avail_in = static_cast<uInt>(part);
  }
  return std::nullopt;
}

std::optional<CipherPiece> RawEntryDecoder::Encrypted() {
  if (!fresh_) return std::nullopt;
  fresh_ = false;
  return CipherPiece{&*cipher_, in_.data(), piece_};
}

std::optional<DecodeResult> RawEntryDecoder::Drain(std::vector<unsigned char>& out,
                                                   const EntrySink& sink) {
  if (!deflated_) {
    if (piece_ > 0) {
      crc_ = static_cast<std::uint32_t>(crc32(crc_, in_.data(), static_cast<uInt>(piece_)));
      if (const int error = sink(reinterpret_cast<const char*>(in_.data()), piece_))
        return DecodeResult{DecodeResult::kWriteFailed, 0, error};
      written_ += piece_;
      piece_ = 0;
    }
    if (length_ > 0) return std::nullopt;
    if (written_ != size_) return DecodeResult{DecodeResult::kDamaged, ZIP_ER_INCONS, 0};
    return Ended();
  }
  for (;;) {
    stream_.next_out = out.data();
    stream_.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&stream_, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END)
      return DecodeResult{DecodeResult::kDamaged,
                          status == Z_MEM_ERROR ? ZIP_ER_MEMORY : ZIP_ER_COMPRESSED_DATA, 0};
    const std::size_t produced = out.size() - stream_.avail_out;
    if (produced > size_ - written_) return DecodeResult{DecodeResult::kTooLong, ZIP_ER_INCONS, 0};
    if (produced > 0) {
      crc_ = static_cast<std::uint32_t>(crc32(crc_, out.data(), static_cast<uInt>(produced)));
      if (const int error = sink(reinterpret_cast<const char*>(out.data()), produced))
        return DecodeResult{DecodeResult::kWriteFailed, 0, error};
      written_ += produced;
    }
    if (status == Z_STREAM_END) break;
    // All that was read is taken in: the next piece first, if the entry has one.
    if (stream_.avail_in == 0 && length_ > 0) {
      piece_ = 0;
      return std::nullopt;
    }
  }
  piece_ = 0;
  if (written_ != size_) return DecodeResult{DecodeResult::kDamaged, ZIP_ER_INCONS, 0};
  return Ended();
}

std::optional<DecodeResult> RawEntryDecoder::Ended() {
  if (crc_ != expectedCrc_) return DecodeResult{DecodeResult::kDamaged, ZIP_ER_CRC, 0};
  return DecodeResult{};
}

RawEntryReader::RawEntryReader() : out_(kChunk) {}

DecodeResult RawEntryReader::Decode(NativeFile fd, const zip_stat_t& stat, const EntryPlace& place,
                                    const std::string& password, const Sink& sink) {
  if (auto result = decoder_.Begin(fd, stat, place, password, kChunk)) return *result;
  for (;;) {
    if (auto result = decoder_.Read()) return *result;
    if (auto piece = decoder_.Encrypted()) piece->cipher->Decrypt(piece->data, piece->size);
    if (auto result = decoder_.Drain(out_, sink)) return *result;
  }
}

}  // namespace setup::engine
