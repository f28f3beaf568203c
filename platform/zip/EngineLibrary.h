// The extraction engine module, loaded for one operation of the zip component and
// released when the object goes, so that the engine file is never held between operations.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/DelZipEngine.h"
#include "platform/base/FileSystem.h"

namespace setup {

class EngineLibrary {
 public:
  // Versions of the engine interface this loader speaks.
  static constexpr std::int32_t kLowestVersion = 179;
  static constexpr std::int32_t kHighestVersion = 300;

  EngineLibrary() = default;
  ~EngineLibrary();
  EngineLibrary(const EngineLibrary&) = delete;
  EngineLibrary& operator=(const EngineLibrary&) = delete;

  // Loads the engine file from folder (a Windows path text) when it is there, else lets
  // the system's library search find a module of that name. Returns 0, or an error code
  // with Error() saying why in the user's language.
  std::int32_t Load(const FileSystem& files, std::string_view folder);
  const std::string& Error() const { return error_; }
  // Releases the engine now rather than when the object goes.
  void Release();

  dz_list_fn List() const { return list_; }
  dz_extract_fn Extract() const { return extract_; }

 private:
  std::int32_t Fail(std::int32_t code, std::string message);

  void* handle_ = nullptr;
  dz_list_fn list_ = nullptr;
  dz_extract_fn extract_ = nullptr;
  std::string error_;
};

}  // namespace setup
