// Archives made with libzip and the message of one extraction, for both platforms.
#include <zip.h>

#include <random>
#include <stdexcept>

#include "ZipFixture.h"
#include "engine/DelZipEngine.h"
#include "platform/base/Exception.h"
#include "transfer/Unzip.h"

namespace fs = std::filesystem;

namespace setup::test {

// Truncating replaces any archive already at the path. Names are stored byte for byte
// (ZIP_FL_ENC_RAW), and libzip reads each entry's buffer only at zip_close, so entries must
// outlive that call.
void MakeRawZip(const fs::path& archive, const std::vector<RawEntry>& entries) {
  int error = 0;
  const std::u8string path = archive.u8string();  // libzip takes UTF-8 on Windows too
  zip_t* za =
      zip_open(std::string(path.begin(), path.end()).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!za) throw std::runtime_error("zip_open failed");
  for (const auto& entry : entries) {
    zip_source_t* source = zip_source_buffer(za, entry.data.data(), entry.data.size(), 0);
    const zip_int64_t index = zip_file_add(za, entry.name.c_str(), source, ZIP_FL_ENC_RAW);
    if (index < 0) throw std::runtime_error("zip_file_add failed");
    const auto at = static_cast<zip_uint64_t>(index);
    if (entry.encryption) zip_file_set_encryption(za, at, entry.encryption, kPassword);
    if (entry.unixMode)
      zip_file_set_external_attributes(za, at, 0, ZIP_OPSYS_UNIX, entry.unixMode << 16);
  }
  if (zip_close(za) != 0) throw std::runtime_error("zip_close failed");
}

// Builds the message the engine is expected to give. When libzip itself opens the archive, it
// returns a text that no open failure has, so a test comparing the two shows the mismatch.
std::string OpenFailure(const fs::path& archive, const std::string& shown) {
  int code = 0;
  const std::u8string path = archive.u8string();
  if (zip_t* za = zip_open(std::string(path.begin(), path.end()).c_str(), ZIP_RDONLY, &code)) {
    zip_discard(za);
    return "the library opens " + shown;
  }
  // Newer versions of the library tell an archive cut short (35) from one that is none.
  const std::string words = code == ZIP_ER_NOZIP ? "it is not a ZIP archive"
                            : code == ZIP_ER_INCONS || code == ZIP_ER_EOF || code == 35
                                ? "the archive is damaged or cut short"
                                : "the library's code " + std::to_string(code);
  // The shift binds before the or, so the library's code sits above the low byte:
  // DZ_ERR_OPEN_ARCHIVE | (code << 8).
  return std::to_string(DZ_ERR_OPEN_ARCHIVE | code << 8) + ": Cannot open archive " + shown + ": " +
         words;
}

// Only Exception is turned into text; anything else thrown passes through to the test.
std::string UnzipMessage(TZipMaster& zip, const FileSystem& files, const std::string& path) {
  try {
    Unzip(zip, files, path);
    return "";
  } catch (const Exception& error) {
    return error.Message();
  }
}

std::string NoiseBytes(std::size_t size, unsigned seed) {
  // A fixed seed gives the same bytes on every run, and each byte is the low byte of one draw.
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (auto& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

}  // namespace setup::test
