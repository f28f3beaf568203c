// Writes planned entries to disk, on whichever thread runs it: decodes their data, keeps
// each within its declared size and puts a file in place only when it is complete. It
// carries a few entries at once, so that their decryption shares one loop, and reaches
// the caller only through a Liaison, which the calling thread serves.
#pragma once

#include <zip.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/DelZipEngine.h"
#include "engine/EntryPlaces.h"
#include "engine/FolderTree.h"
#include "engine/OutputFile.h"
#include "engine/RawEntry.h"

namespace setup::engine {

// An entry ready to be written: where, and what the archive says of it.
struct EntryJob {
  zip_uint64_t index = 0;
  zip_stat_t stat{};
  std::string name;              // as stored
  std::string folder;            // native path, made
  FolderTree::Handle directory;  // that folder, open
  std::string fileName;          // as it will be on disk
  bool replaces = true;          // whether a file of that name may be there already
  bool raw = false;              // decoded from the archive's bytes, not by the library
};

// Why an entry was not written; silent when the caller asked to stop.
struct EntryFailure {
  int shortCode = 0;
  std::string text;
  int zipError = 0;
  int systemError = 0;
  bool silent = false;
};

class Liaison {
 public:
  virtual ~Liaison() = default;
  // The next entry to write. A writer that holds none waits for it, and gets no value
  // once there is no more work; one that holds others gets a raw entry when one is
  // waiting that no idle writer is about to take, and no value otherwise.
  virtual std::optional<EntryJob> Take(bool holdsNone) = 0;
  // The entry ended, in place when there is no failure; written: bytes it put on disk,
  // complete or not.
  virtual void Ended(EntryJob job, std::optional<EntryFailure> failure, std::uint64_t written) = 0;
  // Bytes just written; false once the caller asked to stop.
  virtual bool Written(std::uint64_t bytes) = 0;
  // Whether the caller asked to stop, asked between two reports of bytes.
  virtual bool Stopping() const = 0;
  // A further password after one failed, when the caller has one.
  virtual std::optional<std::string> Password(zip_uint64_t index, const std::string& name) = 0;
};

class EntryWriter {
 public:
  EntryWriter(const dz_extract_request& request, NativeFile fd,
              const std::vector<EntryPlace>& places, Liaison& liaison);
  ~EntryWriter();
  EntryWriter(const EntryWriter&) = delete;
  EntryWriter& operator=(const EntryWriter&) = delete;

  // Entries carried at once.
  static constexpr std::size_t kTogether = 4;

  // Writes what the liaison hands out until it has no more.
  void Run();

 private:
  using Outcome = std::optional<EntryFailure>;

  // One entry being written, with the buffers that serve entry after entry.
  struct Slot {
    explicit Slot(EntryWriter& writer);
    std::optional<EntryJob> job;
    std::optional<OutputFile> out;
    RawEntryDecoder decoder;
    RawEntryReader::Sink sink;  // into out
    std::string password;
    std::uint64_t written = 0;
    std::uint64_t unposted = 0;  // of written, not yet told
    bool parked = false;         // waits for a password until it is the writer's only entry
  };

  void Step();
  void Start(EntryJob job);
  void Start(Slot& slot, EntryJob job);
  void Begin(Slot& slot);
  void AskPassword(Slot& slot);
  void Round();
  void Finish(Slot& slot, const DecodeResult& result);
  void End(Slot& slot, Outcome failure);
  std::size_t Held() const;
  bool TakesMore() const;

  Outcome Decoded(const EntryJob& job, const DecodeResult& result) const;
  Outcome ReadThroughLibrary(const EntryJob& job, const RawEntryReader::Sink& sink);
  Outcome Open(const EntryJob& job, zip_file_t*& file);
  // The further password, or the failure saying the last one was wrong.
  Outcome NextPassword(const EntryJob& job, int zipError, std::string& password);
  zip_t* Library(int& error);

  const dz_extract_request& request_;
  NativeFile fd_;
  const std::vector<EntryPlace>& places_;
  Liaison& liaison_;
  std::array<std::unique_ptr<Slot>, kTogether> slots_;
  std::vector<unsigned char> out_;  // what the slots inflate into, one after the other
  std::vector<char> buffer_;        // what the library decodes into, made on first need
  zip_t* library_ = nullptr;        // this writer's own handle, opened on first need
  std::unique_ptr<Descriptor>
      libraryFile_;  // what the library reads through, where it needs keeping
};

}  // namespace setup::engine
