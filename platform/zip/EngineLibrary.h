// The extraction engine module, loaded for one operation of the zip component and
// released when the object goes, so that the engine file is never held between operations.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "engine/DelZipEngine.h"
#include "platform/base/FileSystem.h"

namespace setup {

// A native path as the engine's C interface takes it: UTF-8 (on Linux, its bytes).
inline std::string EnginePathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

class EngineLibrary {
 public:
  // Versions of the engine interface this loader speaks.
  static constexpr std::int32_t kLowestVersion = 179;
  static constexpr std::int32_t kHighestVersion = 300;
  // No real engine comes near this; a larger file is refused before it fills memory.
  static constexpr std::size_t kLargestEngine = 64 * 1024 * 1024;

  EngineLibrary() = default;
  ~EngineLibrary();
  EngineLibrary(const EngineLibrary&) = delete;
  EngineLibrary& operator=(const EngineLibrary&) = delete;

  // Loads the engine file from folder (a Windows path text). With an expected digest
  // (SHA-256, hexadecimal) the file must be there, and it is checked and loaded as one
  // act, so that what runs is exactly what matched, whatever happens to the file
  // meanwhile: on Linux it is read once into sealed memory, hashed there and loaded from
  // that same memory; on Windows it is held open against writers, renames and deletion
  // while it is hashed through that handle and loaded. Without one, a file missing from
  // folder is left to the system's library search. Returns 0, or an error code with
  // Error() saying why in the user's language.
  std::int32_t Load(const FileSystem& files, std::string_view folder,
                    std::string_view expectedDigest);
  const std::string& Error() const { return error_; }
  // The native path of the engine file loaded from folder; empty after a system search.
  const std::string& FilePath() const { return filePath_; }
  // Releases the engine now rather than when the object goes.
  void Release();

  // Called with the native path of the engine file once its digest matched, before it
  // is loaded: where a test tries what others could do to the file at that moment.
  void OnChecked(std::function<void(const std::string&)> checked) { checked_ = std::move(checked); }

  dz_list_fn List() const { return list_; }
  dz_extract_fn Extract() const { return extract_; }

 private:
  std::int32_t Fail(std::int32_t code, std::string message);
  // Each platform's own (EngineLibrary_posix.cpp, EngineLibrary_win.cpp).
  std::int32_t OpenChecked(const std::string& target, const std::string& shown,
                           std::string_view expectedDigest);
  std::int32_t OpenUnchecked(const std::string& target, const std::string& shown);
  std::int32_t LoadFailed(const std::string& target, const std::string& shown);
  void Close();
  void* Symbol(const char* name) const;

  void* handle_ = nullptr;
  dz_list_fn list_ = nullptr;
  dz_extract_fn extract_ = nullptr;
  std::string error_;
  std::string filePath_;
  std::function<void(const std::string&)> checked_;
};

}  // namespace setup
