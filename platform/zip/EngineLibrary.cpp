/*
 * Loads the extraction engine module and resolves its three entry points. Load chooses a path,
 * opens it through OpenChecked or OpenUnchecked, then requires the symbols and an accepted
 * version; Fail records the message and releases everything, so a failed object holds no module.
 * The destructor and Release share the same teardown.
 */
#include <cerrno>

#include "platform/base/SysUtils.h"
#include "platform/base/Translate.h"
#include "platform/zip/EngineLibrary.h"
#include "platform/zip/EngineTexts.h"

namespace setup {

EngineLibrary::~EngineLibrary() {
  Release();
}

// Close comes first; the cleared pointers then make List and Extract give nullptr.
void EngineLibrary::Release() {
  Close();
  handle_ = nullptr;
  list_ = nullptr;
  extract_ = nullptr;
}

std::int32_t EngineLibrary::Fail(std::int32_t code, std::string message) {
  error_ = std::move(message);
  Release();
  return code;
}

std::int32_t EngineLibrary::Load(const FileSystem& files, std::string_view folder,
                                 std::string_view expectedDigest) {
  // Both start as the bare file name, which leaves the module to the system's library search.
  std::string shown = DZ_ENGINE_FILE_NAME;
  std::string target = DZ_ENGINE_FILE_NAME;
  filePath_.clear();
  if (!folder.empty()) {
    const std::string candidate = IncludeTrailingPathDelimiter(folder) + DZ_ENGINE_FILE_NAME;
    // With a digest the engine is always looked for in its folder, never searched for.
    if (!expectedDigest.empty() || files.FileExists(candidate)) {
      // When ToNative gives no value, filePath_ stays empty and the bare name is kept.
      if (auto native = files.ToNative(candidate)) {
        shown = candidate;
        target = EnginePathText(*native);
        filePath_ = target;
      }
    }
  }
  // With a digest and no usable path, the message gives the ENOENT reason.
  if (!expectedDigest.empty() && filePath_.empty())
    return Fail(DZ_ERR_ENGINE_LOAD, Format(_("Cannot load the extraction engine %s: %s"), shown,
                                           LoadReasonText(ENOENT)));
  const std::int32_t opened = expectedDigest.empty() ? OpenUnchecked(target, shown)
                                                     : OpenChecked(target, shown, expectedDigest);
  // A failed open also leaves no file path reported.
  if (const std::int32_t code = opened) {
    filePath_.clear();
    return code;
  }
  // The system hands out untyped addresses; the engine's interface fixes what they are.
  auto version = reinterpret_cast<dz_version_fn>(Symbol(DZ_VERSION_SYMBOL));
  list_ = reinterpret_cast<dz_list_fn>(Symbol(DZ_LIST_SYMBOL));
  extract_ = reinterpret_cast<dz_extract_fn>(Symbol(DZ_EXTRACT_SYMBOL));
  if (!version || !list_ || !extract_)
    return Fail(DZ_ERR_ENGINE_LOAD, Format(_("%s is not an extraction engine"), shown));
  const std::int32_t found = version();
  // Both bounds are accepted: 179 and 300 pass, while 178 or 301 fail with DZ_ERR_ENGINE_VERSION.
  if (found < kLowestVersion || found > kHighestVersion)
    return Fail(DZ_ERR_ENGINE_VERSION,
                Format(_("The extraction engine %s has version %d; versions %d to %d are accepted"),
                       shown, found, kLowestVersion, kHighestVersion));
  return 0;
}

}  // namespace setup
