#include "engine/EntryWriter.h"

#include <cerrno>
#include <ctime>
#include <new>
#include <utility>

#include "engine/EngineMessages.h"
#include "engine/Reasons.h"
#include "engine/SystemFiles.h"

namespace setup::engine {
namespace {

// What the library decodes into and what a slot inflates into: big enough that system
// calls do not dominate, small enough that a pool of writers keeps memory flat.
constexpr std::size_t kChunk = 256 * 1024;
// What each slot reads and decrypts at a time; a large entry, alone in its writer, takes
// pieces of kChunk, as the system calls of smaller ones would show in its time.
constexpr std::size_t kPiece = 64 * 1024;
// Compressed bytes beyond which an entry, while it has them left, has its writer to
// itself: carried with others it would wait on their pieces, and it is the one the
// extraction waits for.
constexpr std::uint64_t kLargeEntry = 16 * 1024 * 1024;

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

EntryWriter::Slot::Slot(EntryWriter& writer)
    : sink([this, &writer](const char* data, std::size_t size) {
        if (const int error = out->Write(data, size)) return error;
        written += size;
        // Told a chunk at a time, as each report costs the caller's thread its turn.
        unposted += size;
        if (unposted < kChunk) return writer.liaison_.Stopping() ? ECANCELED : 0;
        return writer.liaison_.Written(std::exchange(unposted, 0)) ? 0 : ECANCELED;
      }) {}

EntryWriter::EntryWriter(const dz_extract_request& request, NativeFile fd,
                         const std::vector<EntryPlace>& places, Liaison& liaison)
    : request_(request), fd_(fd), places_(places), liaison_(liaison), out_(kChunk) {
  for (auto& slot : slots_) slot = std::make_unique<Slot>(*this);
}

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

std::size_t EntryWriter::Held() const {
  std::size_t held = 0;
  for (const auto& slot : slots_) held += slot->job.has_value();
  return held;
}

// Another entry joins while there is room, none waits for a password (it is asked once
// the others are done, so that the writer never waits for an answer while holding an
// earlier entry's bytes) and none is large.
bool EntryWriter::TakesMore() const {
  std::size_t held = 0;
  for (const auto& slot : slots_) {
    if (!slot->job) continue;
    if (slot->parked || slot->decoder.Left() >= kLargeEntry) return false;
    ++held;
  }
  return held < kTogether;
}

void EntryWriter::Run() {
  for (;;) {
    if (Held() == 0) {
      auto job = liaison_.Take(true);
      if (!job) return;
      Start(std::move(*job));
      continue;
    }
    Step();
  }
}

// One step with entries held: more taken in, or the parked one asked for now that it is
// alone, or a round over all of them.
void EntryWriter::Step() {
  try {
    while (TakesMore()) {
      auto job = liaison_.Take(false);
      if (!job) break;
      Start(std::move(*job));
    }
    Slot* parked = nullptr;
    std::size_t running = 0;
    for (auto& slot : slots_) {
      if (slot->job && slot->parked) parked = slot.get();
      if (slot->job && !slot->parked) ++running;
    }
    if (running == 0 && parked) {
      parked->parked = false;
      AskPassword(*parked);
    } else if (running > 0) {
      Round();
    }
  } catch (const std::bad_alloc&) {
    for (auto& slot : slots_)
      if (slot->job) End(*slot, EntryFailure{DZ_ERR_INTERNAL, text::kOutOfMemory, 0, 0});
  } catch (...) {
    for (auto& slot : slots_)
      if (slot->job) End(*slot, EntryFailure{DZ_ERR_INTERNAL, text::kInternalError, 0, 0});
  }
}

// Only ever called with room for one more.
void EntryWriter::Start(EntryJob job) {
  for (auto& slot : slots_)
    if (!slot->job) return Start(*slot, std::move(job));
}

void EntryWriter::Start(Slot& slot, EntryJob job) {
  slot.job.emplace(std::move(job));
  slot.written = 0;
  slot.parked = false;
  try {
    slot.out.emplace();
    bool readOnly = false;
    if (const int error = slot.out->Create(slot.job->directory->get(), slot.job->fileName,
                                           slot.job->replaces, readOnly))
      return End(slot,
                 readOnly ? ReadOnly(slot.job->name, error) : WriteFailed(slot.job->name, error));
    if (!slot.job->raw) {
      // Taken only by a writer holding nothing else, as it may ask for passwords.
      if (auto failure = ReadThroughLibrary(*slot.job, slot.sink)) return End(slot, failure);
      return Finish(slot, DecodeResult{});
    }
    slot.password = request_.password ? request_.password : "";
    Begin(slot);
  } catch (const std::bad_alloc&) {
    End(slot, EntryFailure{DZ_ERR_INTERNAL, text::kOutOfMemory, 0, 0});
  } catch (...) {
    End(slot, EntryFailure{DZ_ERR_INTERNAL, text::kInternalError, 0, 0});
  }
}

// Opens the entry with the slot's password; a wrong one is asked about at once when the
// entry is the writer's only one, and parked otherwise.
void EntryWriter::Begin(Slot& slot) {
  for (;;) {
    const EntryJob& job = *slot.job;
    const EntryPlace& place = places_[job.index];
    const std::size_t piece = place.compressedSize >= kLargeEntry ? kChunk : kPiece;
    const auto result = slot.decoder.Begin(fd_, job.stat, place, slot.password, piece);
    if (!result) return;
    if (result->kind != DecodeResult::kWrongPassword) return End(slot, Decoded(job, *result));
    if (Held() > 1) {
      slot.parked = true;
      return;
    }
    if (auto failure = NextPassword(job, ZIP_ER_WRONGPASSWD, slot.password))
      return End(slot, failure);
  }
}

void EntryWriter::AskPassword(Slot& slot) {
  if (auto failure = NextPassword(*slot.job, ZIP_ER_WRONGPASSWD, slot.password))
    return End(slot, failure);
  Begin(slot);
}

// Every running entry a piece further: read, decrypted together, decoded and written.
void EntryWriter::Round() {
  CipherPiece pieces[kTogether];
  std::size_t count = 0;
  for (auto& slot : slots_) {
    if (!slot->job || slot->parked) continue;
    if (auto result = slot->decoder.Read()) {
      Finish(*slot, *result);
      continue;
    }
    if (auto piece = slot->decoder.Encrypted()) pieces[count++] = *piece;
  }
  TraditionalCipher::DecryptTogether(pieces, count);
  for (auto& slot : slots_) {
    if (!slot->job || slot->parked) continue;
    if (auto result = slot->decoder.Drain(out_, slot->sink)) Finish(*slot, *result);
  }
}

void EntryWriter::Finish(Slot& slot, const DecodeResult& result) {
  const EntryJob& job = *slot.job;
  if (result.kind != DecodeResult::kDone) return End(slot, Decoded(job, result));
  const std::time_t modified = (job.stat.valid & ZIP_STAT_MTIME) ? job.stat.mtime : time(nullptr);
  if (const int error = slot.out->Commit(modified)) return End(slot, WriteFailed(job.name, error));
  End(slot, std::nullopt);
}

// The file is gone or in place before the caller hears of it.
void EntryWriter::End(Slot& slot, Outcome failure) {
  slot.out.reset();
  if (slot.unposted > 0) liaison_.Written(std::exchange(slot.unposted, 0));
  EntryJob job = std::move(*slot.job);
  slot.job.reset();
  slot.parked = false;
  liaison_.Ended(std::move(job), std::move(failure), slot.written);
}

std::optional<EntryFailure> EntryWriter::Decoded(const EntryJob& job,
                                                 const DecodeResult& result) const {
  switch (result.kind) {
    case DecodeResult::kDone:
      return std::nullopt;
    case DecodeResult::kWrongPassword:
      return EntryFailure{DZ_ERR_PASSWORD, text::Compose(text::kWrongPassword, {job.name}),
                          ZIP_ER_WRONGPASSWD};
    case DecodeResult::kTooLong:
      return TooLong(job.name, job.stat.size);
    case DecodeResult::kWriteFailed:
      return WriteFailed(job.name, result.systemError);
    case DecodeResult::kDamaged:
      break;
  }
  return Damaged(job.name, ArchiveReason(result.zipError, result.systemError), result.zipError,
                 result.systemError);
}

std::optional<EntryFailure> EntryWriter::NextPassword(const EntryJob& job, int zipError,
                                                      std::string& password) {
  auto next = liaison_.Password(job.index, job.name);
  if (!next)
    return EntryFailure{DZ_ERR_PASSWORD, text::Compose(text::kWrongPassword, {job.name}), zipError};
  password = std::move(*next);
  return std::nullopt;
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
  if (buffer_.empty()) buffer_.resize(kChunk);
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
