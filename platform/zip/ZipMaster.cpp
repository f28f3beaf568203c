/*
 * Runs the zip component's operations through the extraction engine. Each operation builds an
 * Operation that loads the engine, then makes one engine call with a table of static callbacks
 * whose context is that Operation, and always ends with Finish. The callbacks turn engine reports
 * into progress events, entry counts and recorded errors. An exception from any handler is stored,
 * the engine is told to stop, and the exception is raised again only after the engine is released.
 * Error state is cleared at the start of each operation and read back through ErrCode and
 * ErrMessage.
 */
#include "platform/zip/ZipMaster.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "platform/base/SysUtils.h"
#include "platform/base/Translate.h"
#include "platform/zip/EngineLibrary.h"
#include "platform/zip/EngineTexts.h"

namespace setup {
namespace {

// Never beyond 100, whatever an engine reports: 101 is the end of a batch.
std::int32_t PerCent(std::uint64_t done, std::uint64_t total) {
  // A zero total gives 0 instead of dividing by zero.
  if (done == 0 || total == 0) return 0;
  if (done >= total) return 100;
  // Up to max/100 the product done*100 cannot overflow; for example, 50 of 200 gives 5000/200 =
  // 25.
  if (done <= std::numeric_limits<std::uint64_t>::max() / 100)
    return static_cast<std::int32_t>(done * 100 / total);
  // Since done < total and the divisor is above total/100, the quotient stays strictly below 100
  // without any multiplying.
  return static_cast<std::int32_t>(done / (total / 100 + 1));  // beyond any real archive
}

}  // namespace

// One operation of the component: the loaded engine and the handlers of its reports.
// An error raised by an event handler stops the engine and is raised again once the
// engine has been released, so it never crosses the engine's C frames.
class TZipMaster::Operation {
 public:
  // Listing counts the entries reported into the component's Count.
  Operation(TZipMaster& zip, bool listing) : zip_(zip), listing_(listing) {}

  // The native path of the archive with the engine loaded; no value after recording why not.
  std::optional<std::string> Prepare() {
    // A name that ToNative cannot turn into a native path is recorded as an archive that cannot be
    // opened, and the engine is never loaded.
    auto archive = zip_.files_.ToNative(zip_.zipFileName_);
    if (!archive) {
      zip_.RecordError(DZ_ERR_OPEN_ARCHIVE,
                       Format(_("Cannot open archive %s"), zip_.zipFileName_).c_str());
      return std::nullopt;
    }
    // Load returns a nonzero code on failure, and its text is taken from the engine's Error().
    if (const std::int32_t code =
            engine_.Load(zip_.files_, zip_.dllDirectory_, zip_.engineDigest_)) {
      zip_.RecordError(code, engine_.Error().c_str());
      return std::nullopt;
    }
    return EnginePathText(*archive);
  }

  const EngineLibrary& Engine() const { return engine_; }
  const dz_callbacks* Callbacks() const { return &callbacks_; }
  // Finish must follow every Prepare, even a failed one. Releasing before rethrowing means a
  // handler's error never leaves while the engine is still loaded.
  void Finish() {
    engine_.Release();
    if (pending_) std::rethrow_exception(pending_);
  }

 private:
  // The context is the this pointer stored as the first field of callbacks_.
  static Operation& Of(void* context) { return *static_cast<Operation*>(context); }

  // Returns 0 so the engine goes on, or 1 so it stops. An exception thrown by OnProcessMessages is
  // stored the same way as one thrown by the handler.
  template <typename Handler>
  int Handle(Handler handler) {
    try {
      handler();
      if (zip_.OnProcessMessages) zip_.OnProcessMessages();
      return 0;
    } catch (...) {
      pending_ = std::current_exception();
      return 1;
    }
  }

  void RaiseProgress(std::int64_t totalSize, std::int32_t perCent) {
    if (zip_.OnTotalProgress) zip_.OnTotalProgress(zip_, totalSize, perCent);
  }

  // The total is kept so that later progress reports can be turned into a percentage.
  static int OnTotal(void* context, std::uint64_t totalBytes) {
    return Of(context).Handle([&] { Of(context).total_ = totalBytes; });
  }
  static int OnProgress(void* context, std::uint64_t doneBytes) {
    Operation& self = Of(context);
    return self.Handle([&] {
      self.RaiseProgress(static_cast<std::int64_t>(self.total_), PerCent(doneBytes, self.total_));
    });
  }
  // Only the listing operation counts entries, so extracting leaves Count unchanged.
  static int OnEntry(void* context, const char*, std::uint64_t) {
    Operation& self = Of(context);
    return self.Handle([&] {
      if (self.listing_) ++self.zip_.count_;
    });
  }
  static int OnMessage(void* context, std::int32_t code, const char* text) {
    Operation& self = Of(context);
    return self.Handle([&] {
      // A report with code 0 records nothing, and a null text is translated as empty.
      if (code != 0) self.zip_.RecordError(code, TranslateEngineText(text ? text : "").c_str());
    });
  }
  static int OnSkipped(void* context, std::int32_t code, const char*) {
    Operation& self = Of(context);
    return self.Handle([&] {
      // The null message keeps any message recorded earlier, so only the code changes.
      if (code != 0) self.zip_.RecordError(code, nullptr);
    });
  }
  // Never a prompt: each further request, up to PasswordReqCount, gets an empty password.
  static int OnPassword(void* context, const char*, char* buffer, std::size_t size) {
    Operation& self = Of(context);
    // Returning 0 declines the request. With the default PasswordReqCount of 1, the first request
    // gets an empty password and the second is declined. This handler is not run through Handle,
    // so it never calls OnProcessMessages.
    if (size == 0 || self.passwordRequests_ >= self.zip_.passwordReqCount_) return 0;
    ++self.passwordRequests_;
    buffer[0] = '\0';
    return 1;
  }
  static int OnEnd(void* context) {
    Operation& self = Of(context);
    // The end of the engine's run is reported as 101 with a total of 0.
    return self.Handle([&] { self.RaiseProgress(0, 101); });
  }

  TZipMaster& zip_;
  const bool listing_;
  EngineLibrary engine_;
  std::uint64_t total_ = 0;
  int passwordRequests_ = 0;
  std::exception_ptr pending_;
  const dz_callbacks callbacks_{this,       &OnTotal,   &OnProgress, &OnEntry,
                                &OnMessage, &OnSkipped, &OnPassword, &OnEnd};
};

void TZipMaster::ResetErrors() {
  fullErrCode_ = 0;
  haveMessage_ = false;
  errMessage_.clear();
}

// A null message leaves haveMessage_ and the earlier text as they were.
void TZipMaster::RecordError(std::int32_t code, const char* message) {
  fullErrCode_ = code;
  if (message) {
    haveMessage_ = true;
    errMessage_ = message;
  }
}

std::string TZipMaster::ErrMessage() const {
  // Only the low 8 bits decide, so a full code of 0x100 counts as no error.
  if (ErrCode() == 0) return {};
  if (!haveMessage_) return Format(_("Resource missing for %d"), ErrCode());
  std::string text = errMessage_;
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

void TZipMaster::SetZipFileName(std::string archivePath) {
  zipFileName_ = std::move(archivePath);
  count_ = 0;
  ResetErrors();
  if (zipFileName_.empty()) return;
  Operation operation(*this, true);
  bool listed = false;
  if (auto archive = operation.Prepare())
    listed = operation.Engine().List()(archive->c_str(), zipFileName_.c_str(),
                                       operation.Callbacks()) == 0;
  // Finish runs whether or not Prepare succeeded.
  operation.Finish();
  // A separate 101 is raised only when the listing call returned 0.
  if (listed && OnTotalProgress) OnTotalProgress(*this, 0, 101);
}

void TZipMaster::Extract() {
  ResetErrors();
  // Folders are forced only when a base folder is named.
  if (extrOptions_.count(ExtrOpt::ExtrForceDirs) && !extrBaseDir_.empty())
    files_.ForceDirectories(extrBaseDir_);
  std::optional<std::filesystem::path> base;
  if (files_.DirectoryExists(extrBaseDir_)) base = files_.ToNative(extrBaseDir_);
  if (!base) {
    RecordError(DZ_ERR_NO_FOLDER,
                Format(_("The extraction folder %s does not exist"), extrBaseDir_).c_str());
    return;
  }
  Operation operation(*this, false);
  if (auto archive = operation.Prepare()) {
    const std::string baseDir = EnginePathText(*base);
    std::uint32_t options = 0;
    if (extrOptions_.count(ExtrOpt::ExtrDirNames)) options |= DZ_OPT_DIR_NAMES;
    if (extrOptions_.count(ExtrOpt::ExtrOverWrite)) options |= DZ_OPT_OVERWRITE;
    const std::string& engineFile = operation.Engine().FilePath();
    // The flag is set only when the engine was loaded from a known file path.
    if (!engineFile.empty()) options |= DZ_OPT_KEEP_FILE;
    const dz_extract_request request{archive->c_str(), zipFileName_.c_str(),
                                     baseDir.c_str(),  password_.c_str(),
                                     options,          engineFile.c_str()};
    // The call's result is ignored; failures arrive through OnMessage and OnSkipped.
    operation.Engine().Extract()(&request, operation.Callbacks());
  }
  operation.Finish();
}

const TextSettingTable<TZipMaster>& TZipMaster::TextSettings() {
  using Table = TextSettingTable<TZipMaster>;
  // ZipFileName goes through its setter, so setting it from the table also lists the archive.
  static const Table table(
      "TZipMaster", {Table::Member<&TZipMaster::dllDirectory_>("DLLDirectory"),
                     Table::Member<&TZipMaster::extrBaseDir_>("ExtrBaseDir"),
                     Table::Member<&TZipMaster::language_>("Language"),
                     {"ZipFileName", [](const TZipMaster& c) { return c.zipFileName_; },
                      [](TZipMaster& c, std::string text) { c.SetZipFileName(std::move(text)); }}});
  return table;
}

}  // namespace setup
