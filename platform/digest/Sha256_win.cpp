// SHA-256 through Windows' own cryptography (BCrypt).
#include <windows.h>
// Windows' headers first: bcrypt.h needs their types.
#include <bcrypt.h>

#include <vector>

#include "platform/base/Exception.h"
#include "platform/base/SysUtils.h"
#include "platform/base/SystemLibrary_win.h"
#include "platform/base/Translate.h"
#include "platform/base/WideText_win.h"
#include "platform/digest/Sha256.h"

namespace setup {
namespace {

// BCrypt's functions, from System32's bcrypt.dll.
struct BCrypt {
  // Each pointer is looked up once, when the single BCrypt instance is built. Complete treats any
  // null pointer as a function that cannot be used.
  decltype(&BCryptOpenAlgorithmProvider) OpenAlgorithmProvider =
      SystemFunction<decltype(&BCryptOpenAlgorithmProvider)>(L"bcrypt.dll",
                                                             "BCryptOpenAlgorithmProvider");
  decltype(&BCryptCloseAlgorithmProvider) CloseAlgorithmProvider =
      SystemFunction<decltype(&BCryptCloseAlgorithmProvider)>(L"bcrypt.dll",
                                                              "BCryptCloseAlgorithmProvider");
  decltype(&BCryptCreateHash) CreateHash =
      SystemFunction<decltype(&BCryptCreateHash)>(L"bcrypt.dll", "BCryptCreateHash");
  decltype(&BCryptHashData) HashData =
      SystemFunction<decltype(&BCryptHashData)>(L"bcrypt.dll", "BCryptHashData");
  decltype(&BCryptFinishHash) FinishHash =
      SystemFunction<decltype(&BCryptFinishHash)>(L"bcrypt.dll", "BCryptFinishHash");
  decltype(&BCryptDestroyHash) DestroyHash =
      SystemFunction<decltype(&BCryptDestroyHash)>(L"bcrypt.dll", "BCryptDestroyHash");

  // All six pointers must be present before any of them is called; HashObject checks this first.
  bool Complete() const {
    return OpenAlgorithmProvider && CloseAlgorithmProvider && CreateHash && HashData &&
           FinishHash && DestroyHash;
  }
};

const BCrypt& Api() {
  // A function-local static is built on first use only, and C++ makes that first build
  // thread-safe.
  static const BCrypt api;
  return api;
}

// Owns a SHA-256 algorithm provider and one hash object on it. The destructor releases the hash
// before the provider. Copying is deleted so each handle is released exactly once.
class HashObject {
 public:
  HashObject() : api_(Api()) {
    // BCrypt reports success as a zero NTSTATUS; anything else, or a missing function, ends in the
    // exception.
    if (!api_.Complete() ||
        api_.OpenAlgorithmProvider(&algorithm_, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0 ||
        api_.CreateHash(algorithm_, &hash_, nullptr, 0, nullptr, 0, 0) != 0)
      throw Exception(_("The digest of a file cannot be computed"));
  }
  HashObject(const HashObject&) = delete;
  HashObject& operator=(const HashObject&) = delete;
  ~HashObject() {
    if (hash_) api_.DestroyHash(hash_);
    if (algorithm_) api_.CloseAlgorithmProvider(algorithm_, 0);
  }
  void Add(const unsigned char* bytes, ULONG size) {
    api_.HashData(hash_, const_cast<PUCHAR>(bytes), size, 0);
  }
  // Once FinishHash has run, the hash object cannot take more data, so Hex is meant to be called
  // once, after the last Add.
  std::string Hex() {
    // 32 bytes is the size of a SHA-256 digest, which is what FinishHash is asked to fill.
    unsigned char digest[32];
    api_.FinishHash(hash_, digest, sizeof digest, 0);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : digest) {
      hex += kHex[byte >> 4];
      hex += kHex[byte & 0x0F];
    }
    return hex;
  }

 private:
  const BCrypt& api_;
  BCRYPT_ALG_HANDLE algorithm_ = nullptr;
  BCRYPT_HASH_HANDLE hash_ = nullptr;
};

}  // namespace

std::optional<std::string> DescriptorSha256Hex(OpenFile file) {
  HashObject hash;
  std::vector<unsigned char> buffer(256 * 1024);
  std::uint64_t offset = 0;
  for (;;) {
    // Positioned reads: the handle's own offset stays where it was.
    OVERLAPPED at{};
    // The 64-bit offset is split into two 32-bit halves; for example 2^32 + 5 gives OffsetHigh 1
    // and Offset 5.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, &at)) {
      // A read positioned at or past the end can fail with ERROR_HANDLE_EOF instead of returning
      // zero bytes, so both cases end the loop.
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return std::nullopt;
    }
    if (got == 0) break;
    hash.Add(buffer.data(), got);
    offset += got;
  }
  return hash.Hex();
}

std::string FileSha256Hex(const std::filesystem::path& nativePath, const std::string& shownName) {
  // Sharing with readers only means the open fails while another handle holds the file for
  // writing. SEQUENTIAL_SCAN tells the cache that reads go front to back.
  HANDLE file = CreateFileW(ApiPath(nativePath).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw Exception(Format(_("Cannot read file %s"), shownName));
  std::optional<std::string> hex;
  try {
    hex = DescriptorSha256Hex(file);
  } catch (...) {
    // The handle is closed before the exception from HashObject travels on.
    CloseHandle(file);
    throw;
  }
  CloseHandle(file);
  if (!hex) throw Exception(Format(_("Cannot read file %s"), shownName));
  return *hex;
}

}  // namespace setup
