// Writes one planned entry to disk, on whichever thread runs it: decodes its data, keeps
// it within its declared size and puts the file in place only when it is complete. It
// reaches the caller only through a Liaison, which the calling thread serves.
#pragma once

#include <zip.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/DelZipEngine.h"
#include "engine/EntryPlaces.h"
#include "engine/FolderTree.h"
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
  // Bytes just written; false once the caller asked to stop.
  virtual bool Written(std::uint64_t bytes) = 0;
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

  // No value when the entry is in place.
  std::optional<EntryFailure> Write(const EntryJob& job);
  // Bytes the last Write put on disk, complete or not.
  std::uint64_t LastWritten() const { return written_; }

 private:
  using Outcome = std::optional<EntryFailure>;
  Outcome ReadRaw(const EntryJob& job, const RawEntryReader::Sink& sink);
  Outcome ReadThroughLibrary(const EntryJob& job, const RawEntryReader::Sink& sink);
  Outcome Open(const EntryJob& job, zip_file_t*& file);
  // The further password, or the failure saying the last one was wrong.
  Outcome NextPassword(const EntryJob& job, int zipError, std::string& password);
  zip_t* Library(int& error);

  const dz_extract_request& request_;
  NativeFile fd_;
  const std::vector<EntryPlace>& places_;
  Liaison& liaison_;
  RawEntryReader raw_;
  std::vector<char> buffer_;
  zip_t* library_ = nullptr;  // this writer's own handle, opened on first need
  std::unique_ptr<Descriptor>
      libraryFile_;  // what the library reads through, where it needs keeping
  std::uint64_t written_ = 0;
};

}  // namespace setup::engine
