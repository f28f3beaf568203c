#include "engine/EntryWriter.h"

#include <cerrno>
#include <ctime>

#include "engine/EngineMessages.h"
#include "engine/OutputFile.h"
#include "engine/Reasons.h"
#include "engine/SystemFiles.h"

namespace setup::engine {
namespace {

// Big enough that system calls do not dominate, small enough to keep memory flat.
constexpr std::size_t kChunk = 256 * 1024;

struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using EntryFile = std::unique_ptr<zip_file_t, EntryCloser>;

EntryFailure Damaged(const std::string& name, const std::string& why, int zipError,
                     int systemError = 0) {
  return {DZ_ERR_READ_ENTRY, text::Compose(text::kDamagedEntry, {name, why}), zipError,
          systemError};
}

EntryFailure TooLong(const std::string& name, std::uint64_t declared) {
  return Damaged(name, text::Compose(text::kLongerThanDeclared, {std::to_string(declared)}),
                 ZIP_ER_INCONS);
}

EntryFailure WriteFailed(const std::string& name, int error) {
  EntryFailure failure{
      DZ_ERR_WRITE, text::Compose(text::kCannotWrite, {name, text::SystemReason(error)}), 0, error};
  failure.silent = error == ECANCELED;
  return failure;
}

EntryFailure ReadOnly(const std::string& name, int error) {
  return {DZ_ERR_WRITE, text::Compose(text::kReadOnly, {name}), 0, error};
}

}  // namespace

EntryWriter::EntryWriter(const dz_extract_request& request, NativeFile fd,
                         const std::vector<EntryPlace>& places, Liaison& liaison)
    : request_(request), fd_(fd), places_(places), liaison_(liaison), buffer_(kChunk) {}

EntryWriter::~EntryWriter() {
  if (library_) zip_discard(library_);
}

zip_t* EntryWriter::Library(int& error) {
  if (library_) return library_;
  // A handle of its own: the library reads through a stream that seeks, which must not
  // move under the feet of another writer.
  int systemError = 0;
  library_ = OpenArchiveLibrary(fd_, true, libraryFile_, error, systemError);
  return library_;
}

std::optional<EntryFailure> EntryWriter::Write(const EntryJob& job) {
  written_ = 0;
  OutputFile out;
  bool readOnly = false;
  if (const int error = out.Create(job.directory->get(), job.fileName, job.replaces, readOnly))
    return readOnly ? ReadOnly(job.name, error) : WriteFailed(job.name, error);
  const RawEntryReader::Sink sink = [&](const char* data, std::size_t size) {
    if (const int error = out.Write(data, size)) return error;
    written_ += size;
    return liaison_.Written(size) ? 0 : ECANCELED;
  };
  const EntryPlace& place = places_[job.index];
  if (auto failure =
          IsRawDecodable(job.stat, place) ? ReadRaw(job, sink) : ReadThroughLibrary(job, sink))
    return failure;
  const std::time_t modified = (job.stat.valid & ZIP_STAT_MTIME) ? job.stat.mtime : time(nullptr);
  if (const int error = out.Commit(modified)) return WriteFailed(job.name, error);
  return std::nullopt;
}

std::optional<EntryFailure> EntryWriter::NextPassword(const EntryJob& job, int zipError,
                                                      std::string& password) {
  auto next = liaison_.Password(job.index, job.name);
  if (!next)
    return EntryFailure{DZ_ERR_PASSWORD, text::Compose(text::kWrongPassword, {job.name}), zipError};
  password = std::move(*next);
  return std::nullopt;
}

std::optional<EntryFailure> EntryWriter::ReadRaw(const EntryJob& job,
                                                 const RawEntryReader::Sink& sink) {
  std::string password = request_.password ? request_.password : "";
  for (;;) {
    const DecodeResult result = raw_.Decode(fd_, job.stat, places_[job.index], password, sink);
    switch (result.kind) {
      case DecodeResult::kDone:
        return std::nullopt;
      case DecodeResult::kWrongPassword:
        if (auto failure = NextPassword(job, ZIP_ER_WRONGPASSWD, password)) return failure;
        continue;
      case DecodeResult::kTooLong:
        return TooLong(job.name, job.stat.size);
      case DecodeResult::kWriteFailed:
        return WriteFailed(job.name, result.systemError);
      case DecodeResult::kDamaged:
        return Damaged(job.name, ArchiveReason(result.zipError, result.systemError),
                       result.zipError, result.systemError);
    }
  }
}

std::optional<EntryFailure> EntryWriter::Open(const EntryJob& job, zip_file_t*& file) {
  const zip_stat_t& stat = job.stat;
  const bool encrypted =
      (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
  if ((stat.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(stat.comp_method, 0))
    return EntryFailure{DZ_ERR_UNSUPPORTED,
                        text::Compose(text::kUnsupportedCompression, {job.name})};
  if (encrypted && !zip_encryption_method_supported(stat.encryption_method, 0))
    return EntryFailure{DZ_ERR_UNSUPPORTED,
                        text::Compose(text::kUnsupportedEncryption, {job.name})};
  int openError = 0;
  zip_t* archive = Library(openError);
  if (!archive) return Damaged(job.name, ArchiveReason(openError), openError);
  std::string password = encrypted && request_.password ? request_.password : "";
  bool further = false;
  for (;;) {
    file = zip_fopen_index_encrypted(archive, job.index, 0, encrypted ? password.c_str() : nullptr);
    if (file) return std::nullopt;
    zip_error_t* error = zip_get_error(archive);
    int code = zip_error_code_zip(error);
    // AES refuses an empty password as an invalid argument: for the user it is one more
    // password that did not open the entry.
    if (further && code == ZIP_ER_INVAL) code = ZIP_ER_WRONGPASSWD;
    if (code != ZIP_ER_WRONGPASSWD && code != ZIP_ER_NOPASSWD)
      return EntryFailure{
          DZ_ERR_READ_ENTRY,
          text::Compose(text::kCannotRead,
                        {job.name, ArchiveReason(code, zip_error_code_system(error))}),
          code, zip_error_code_system(error)};
    if (auto failure = NextPassword(job, code, password)) return failure;
    further = true;
  }
}

std::optional<EntryFailure> EntryWriter::ReadThroughLibrary(const EntryJob& job,
                                                            const RawEntryReader::Sink& sink) {
  zip_file_t* opened = nullptr;
  if (auto failure = Open(job, opened)) return failure;
  const EntryFile entry(opened);
  const bool sized = job.stat.valid & ZIP_STAT_SIZE;
  const std::uint64_t declared = sized ? job.stat.size : UINT64_MAX;
  std::uint64_t written = 0;
  for (;;) {
    const zip_int64_t got = zip_fread(entry.get(), buffer_.data(), buffer_.size());
    if (got < 0) {
      zip_error_t* error = zip_file_get_error(entry.get());
      return Damaged(job.name,
                     ArchiveReason(zip_error_code_zip(error), zip_error_code_system(error)),
                     zip_error_code_zip(error), zip_error_code_system(error));
    }
    if (got == 0) break;
    if (static_cast<std::uint64_t>(got) > declared - written) return TooLong(job.name, declared);
    if (const int error = sink(buffer_.data(), static_cast<std::size_t>(got)))
      return WriteFailed(job.name, error);
    written += static_cast<std::uint64_t>(got);
  }
  if (sized && written != job.stat.size)
    return Damaged(job.name, text::kSizeDiffers, ZIP_ER_INCONS);
  return std::nullopt;
}

}  // namespace setup::engine
