/*
 * Hashes what a descriptor holds by reading it with pread from offset 0 up, so the descriptor's
 * own offset is never moved. FileSha256Hex opens the path read-only, hands the descriptor over,
 * closes it on every path, and turns a missing result into the "Cannot read file" exception.
 */
#include "platform/digest/Sha256.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <vector>

#include "platform/base/Exception.h"
#include "platform/base/SysUtils.h"
#include "platform/base/Translate.h"

namespace setup {
namespace {

struct ContextFreer {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

std::optional<std::string> DescriptorSha256Hex(int fd) {
  std::unique_ptr<EVP_MD_CTX, ContextFreer> context(EVP_MD_CTX_new());
  // This failure is thrown rather than returned as no value, so callers can tell a broken digest
  // context apart from an unreadable file.
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
    throw Exception(_("The digest of a file cannot be computed"));
  std::vector<unsigned char> buffer(256 * 1024);
  off_t offset = 0;
  for (;;) {
    const ssize_t got = pread(fd, buffer.data(), buffer.size(), offset);
    // A read cut short by a signal is retried at the same offset.
    if (got < 0 && errno == EINTR) continue;
    // Any other read error yields no value; FileSha256Hex turns it into an exception.
    if (got < 0) return std::nullopt;
    // pread returns 0 only at end of file, so an empty file hashes to the digest of no bytes.
    if (got == 0) break;
    EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(got));
    offset += got;
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(context.get(), digest.data(), &length);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0x0F];
  }
  return hex;
}

std::string FileSha256Hex(const std::filesystem::path& nativePath, const std::string& shownName) {
  // O_CLOEXEC keeps the descriptor from leaking into programs started by this process.
  const int fd = open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Exception(Format(_("Cannot read file %s"), shownName));
  std::optional<std::string> hex;
  try {
    hex = DescriptorSha256Hex(fd);
  } catch (...) {
    close(fd);
    throw;
  }
  close(fd);
  if (!hex) throw Exception(Format(_("Cannot read file %s"), shownName));
  return *hex;
}

}  // namespace setup
