// The module's exported entry points: a C boundary that no C++ exception crosses.
#include <new>

#include "engine/DelZipEngine.h"
#include "engine/EngineMessages.h"
#include "engine/Extractor.h"
#include "engine/Reporter.h"

// DZ_VISIBLE comes from the build: what makes a symbol visible differs by platform.
#define DZ_EXPORT extern "C" DZ_VISIBLE

namespace {

// Runs operation against a Reporter built on callbacks, or on an all-null set when callbacks is
// NULL. Any exception becomes one DZ_ERR_INTERNAL report, and reporter.Result() is then returned,
// so no exception leaves through the C boundary.
template <typename Operation>
std::int32_t Guarded(const dz_callbacks* callbacks, Operation operation) {
  static const dz_callbacks kSilent{};
  setup::engine::Reporter reporter(callbacks ? callbacks : &kSilent);
  try {
    return operation(reporter);
  } catch (const std::bad_alloc&) {
    reporter.Error(setup::engine::ErrorCode(DZ_ERR_INTERNAL), setup::engine::text::kOutOfMemory);
  } catch (...) {
    reporter.Error(setup::engine::ErrorCode(DZ_ERR_INTERNAL), setup::engine::text::kInternalError);
  }
  return reporter.Result();
}

}  // namespace

// Reports the constant the loader checks against the version it accepts.
DZ_EXPORT int32_t dz_version(void) {
  return DZ_ENGINE_VERSION;
}

DZ_EXPORT int32_t dz_list(const char* archive_path, const char* archive_label,
                          const dz_callbacks* callbacks) {
  return Guarded(callbacks, [&](setup::engine::Reporter& reporter) {
    // A NULL label falls back to the archive path, so messages still have something to name the
    // archive by.
    return setup::engine::ListArchive(archive_path, archive_label ? archive_label : archive_path,
                                      reporter);
  });
}

DZ_EXPORT int32_t dz_extract(const dz_extract_request* request, const dz_callbacks* callbacks) {
  return Guarded(callbacks, [&](setup::engine::Reporter& reporter) {
    return setup::engine::ExtractArchive(*request, reporter);
  });
}
