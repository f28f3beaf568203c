// The zip component: names an archive and extracts it through the extraction engine
// module, which it loads for each operation; failures are recorded, not raised.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/DelZipEngine.h"
#include "platform/base/FileSystem.h"
#include "platform/base/TextSettings.h"

namespace setup {

class TZipMaster {
 public:
  enum class ExtrOpt { ExtrDirNames, ExtrOverWrite, ExtrForceDirs };
  using ExtrOpts = std::set<ExtrOpt>;
  // Sender, total bytes of the operation, percent done (101 at the end of a batch).
  using TotalProgressEvent = std::function<void(TZipMaster&, std::int64_t, std::int32_t)>;

  explicit TZipMaster(const FileSystem& files) : files_(files) {}

  // Folder (a Windows path text) of the engine file; setting it loads nothing.
  const std::string& DLLDirectory() const { return dllDirectory_; }
  void SetDLLDirectory(std::string folder) { dllDirectory_ = std::move(folder); }

  // SHA-256 (hexadecimal) the engine file must have. When set, the engine is looked for
  // in DLLDirectory only and checked at every load, in the same act as the load; an
  // engine that differs is not loaded. When empty, any module of the engine's name loads.
  const std::string& EngineDigest() const { return engineDigest_; }
  void SetEngineDigest(std::string hex) { engineDigest_ = std::move(hex); }

  const std::string& ExtrBaseDir() const { return extrBaseDir_; }
  void SetExtrBaseDir(std::string folder) { extrBaseDir_ = std::move(folder); }

  // Names the archive of the following operations and reads its list of entries.
  const std::string& ZipFileName() const { return zipFileName_; }
  void SetZipFileName(std::string archivePath);
  // Entries found when the archive was named.
  int Count() const { return count_; }

  const ExtrOpts& ExtrOptions() const { return extrOptions_; }
  void SetExtrOptions(ExtrOpts options) { extrOptions_ = std::move(options); }

  // The component has no dialogs at all; every question is answered as if unattended.
  bool Unattended() const { return unattended_; }
  void SetUnattended(bool value) { unattended_ = value; }

  // Never a text setting: it must not pass through the translation catalogues.
  void SetPassword(std::string password) { password_ = std::move(password); }
  const std::string& Password() const { return password_; }
  // Further password requests of the engine answered, each with an empty password.
  int PasswordReqCount() const { return passwordReqCount_; }
  void SetPasswordReqCount(int count) { passwordReqCount_ = count; }

  // Language of the component's own texts; it holds only built-in texts.
  const std::string& Language() const { return language_; }
  void SetLanguage(std::string code) { language_ = std::move(code); }
  bool Verbose() const { return verbose_; }
  void SetVerbose(bool value) { verbose_ = value; }
  bool Trace() const { return trace_; }
  void SetTrace(bool value) { trace_ = value; }

  // Extracts every entry of the archive below ExtrBaseDir; an entry that would replace
  // the loaded engine file is refused. Failures are recorded in the error properties; only an error
  // raised by an event handler leaves it, after the engine has been released.
  void Extract();

  // Code of the last error of the last operation; 0 when there was none.
  std::int32_t FullErrCode() const { return fullErrCode_; }
  // Its lowest 8 bits.
  std::int32_t ErrCode() const { return fullErrCode_ & 0xFF; }
  // The last error message reported with a code, in the user's language, "/" turned into
  // "\"; "Resource missing for " and the short code (translated) when only skipped entries
  // were reported; empty without error.
  std::string ErrMessage() const;

  TotalProgressEvent OnTotalProgress;
  // Called once after every report handled during an operation, so the window stays live.
  std::function<void()> OnProcessMessages;

  // The text settings a translation of the window walks; the password is not among them.
  static const TextSettingTable<TZipMaster>& TextSettings();

 private:
  class Operation;
  friend class Operation;

  void ResetErrors();
  void RecordError(std::int32_t code, const char* message);

  const FileSystem& files_;
  std::string dllDirectory_;
  std::string engineDigest_;
  std::string extrBaseDir_;
  std::string zipFileName_;
  ExtrOpts extrOptions_;
  bool unattended_ = false;
  std::string password_;
  int passwordReqCount_ = 1;
  std::string language_;
  bool verbose_ = false;
  bool trace_ = false;

  int count_ = 0;
  std::int32_t fullErrCode_ = 0;
  bool haveMessage_ = false;
  std::string errMessage_;
};

}  // namespace setup
