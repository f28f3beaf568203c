/*
 * Computes a file's SHA-256 by reading it through stdio in 256 KiB pieces and feeding each piece
 * to an OpenSSL digest context. Both the FILE and the context sit in unique_ptrs with custom
 * deleters, so they are released on every exit, thrown exceptions included.
 */
#include "platform/digest/Sha256.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/base/Exception.h"
#include "platform/base/SysUtils.h"
#include "platform/base/Translate.h"

namespace setup {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
struct ContextFreer {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

std::string FileSha256Hex(const std::filesystem::path& nativePath, const std::string& shownName) {
  // Both the open failure and a read error raise this same message naming shownName.
  auto fail = [&] { return Exception(Format(_("Cannot read file %s"), shownName)); };
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(nativePath.c_str(), "rb"));
  if (!file) throw fail();
  std::unique_ptr<EVP_MD_CTX, ContextFreer> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
    throw Exception(_("The digest of a file cannot be computed"));
  std::vector<unsigned char> buffer(256 * 1024);
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
    if (got > 0) EVP_DigestUpdate(context.get(), buffer.data(), got);
    // A short read means either end of file or an error; ferror below tells the two apart after
    // the loop.
    if (got < buffer.size()) break;
  }
  if (std::ferror(file.get())) throw fail();
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // For SHA-256, length comes back as 32, giving 64 hex characters.
  EVP_DigestFinal_ex(context.get(), digest.data(), &length);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    // High nibble first, so the byte 0xA7 becomes "a7".
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0x0F];
  }
  return hex;
}

}  // namespace setup
