#include "engine/Extractor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Descriptor.h"
#include "engine/EntryName.h"
#include "engine/EntryPlaces.h"
#include "engine/FolderTree.h"
#include "engine/OutputFile.h"
#include "engine/RawEntry.h"
#include "platform/gettext/NoCase.h"

namespace setup::engine {
namespace {

// Big enough that system calls do not dominate, small enough to keep memory flat.
constexpr std::size_t kChunk = 256 * 1024;

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using EntryFile = std::unique_ptr<zip_file_t, EntryCloser>;

std::string SystemText(int error) {
  return std::strerror(error);
}

std::string ZipText(int zipError, int systemError = 0) {
  zip_error_t error;
  zip_error_init_with_code(&error, zipError);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  if (systemError) text += ": " + SystemText(systemError);
  return text;
}

void ReportOpenFailure(int zipError, int systemError, const char* label, Reporter& reporter) {
  zip_error_t detail;
  zip_error_init_with_code(&detail, zipError);
  reporter.Error(ErrorCode(DZ_ERR_OPEN_ARCHIVE, zipError, systemError),
                 std::string("Cannot open archive ") + label + ": " + zip_error_strerror(&detail));
  zip_error_fini(&detail);
}

// Opens the archive, or reports why it cannot be opened.
Archive OpenArchive(const char* path, const char* label, Reporter& reporter) {
  int error = 0;
  zip_t* archive = zip_open(path, ZIP_RDONLY, &error);
  if (!archive) {
    zip_error_t detail;
    zip_error_init_with_code(&detail, error);
    ReportOpenFailure(error, zip_error_code_system(&detail), label, reporter);
    zip_error_fini(&detail);
  }
  return Archive(archive);
}

// The file no entry may replace, known by its identity and by its folder and name.
class KeptFile {
 public:
  explicit KeptFile(const dz_extract_request& request) {
    if (!(request.options & DZ_OPT_KEEP_FILE) || !request.keep_path) return;
    const std::string path = request.keep_path;
    const auto slash = path.rfind('/');
    name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    struct stat info;
    if (stat(path.c_str(), &info) == 0) file_ = {info.st_dev, info.st_ino};
    if (stat(folder.c_str(), &info) == 0) folder_ = {info.st_dev, info.st_ino};
  }

  // Whether writing name into folder would replace the kept file.
  bool Covers(const std::string& folder, const std::string& name) const {
    struct stat info;
    if (file_ && lstat((folder + "/" + name).c_str(), &info) == 0 &&
        Identity{info.st_dev, info.st_ino} == *file_)
      return true;
    return folder_ && EqualsNoCase(name, name_) && stat(folder.c_str(), &info) == 0 &&
           Identity{info.st_dev, info.st_ino} == *folder_;
  }

 private:
  struct Identity {
    dev_t device;
    ino_t inode;
    bool operator==(const Identity&) const = default;
  };
  std::string name_;
  std::optional<Identity> file_;
  std::optional<Identity> folder_;
};

class Extraction {
 public:
  Extraction(const dz_extract_request& request, zip_t* archive, int fd,
             std::vector<EntryPlace> places, Reporter& reporter)
      : request_(request),
        archive_(archive),
        fd_(fd),
        places_(std::move(places)),
        reporter_(reporter),
        buffer_(kChunk),
        folders_(request.base_dir),
        kept_(request) {}

  void Run() {
    const auto count = static_cast<zip_uint64_t>(zip_get_num_entries(archive_, 0));
    std::uint64_t total = 0;
    for (zip_uint64_t i = 0; i < count; ++i) total += EntrySize(i);
    if (!reporter_.Total(total) || !reporter_.Progress(0)) return;
    for (zip_uint64_t i = 0; i < count && !reporter_.Stopped(); ++i) {
      const std::uint64_t before = done_;
      const std::uint64_t size = EntrySize(i);
      ExtractEntry(i, size);
      done_ = before + size;  // a skipped entry counts as processed
      if (done_ != reported_) Report();
    }
    reporter_.End();
  }

 private:
  std::uint64_t EntrySize(zip_uint64_t index) {
    zip_stat_t stat;
    if (zip_stat_index(archive_, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) return 0;
    return stat.size;
  }

  bool Report() {
    reported_ = done_;
    return reporter_.Progress(done_);
  }

  void Fail(int shortCode, const char* name, const std::string& text, int zipError = 0,
            int systemError = 0) {
    const std::int32_t code = ErrorCode(shortCode, zipError, systemError);
    reporter_.Error(code, text) && reporter_.Skipped(code, name);
  }

  void ExtractEntry(zip_uint64_t index, std::uint64_t size) {
    zip_stat_t stat;
    if (zip_stat_index(archive_, index, 0, &stat) != 0) {
      zip_error_t* error = zip_get_error(archive_);
      Fail(DZ_ERR_READ_ENTRY, "", std::string("Damaged entry: ") + zip_error_strerror(error),
           zip_error_code_zip(error));
      return;
    }
    const char* name = stat.name;
    if (!reporter_.Entry(name, size)) return;
    auto route = RouteOfEntry(name);
    if (!route) {
      Fail(DZ_ERR_UNSAFE_NAME, name,
           std::string("Refused ") + name + ": it would be written outside the extraction folder");
      return;
    }
    if (!(request_.options & DZ_OPT_DIR_NAMES)) {
      if (route->folder) return;
      if (!route->parts.empty()) route->parts.erase(route->parts.begin(), route->parts.end() - 1);
    }
    if (route->parts.empty()) return;
    const std::size_t folders = route->folder ? route->parts.size() : route->parts.size() - 1;
    FolderTree::Folder folder = FolderTree::kBase;
    for (std::size_t i = 0; i < folders; ++i) {
      if (const int error = folders_.Enter(folder, route->parts[i])) {
        Fail(DZ_ERR_WRITE, name, std::string("Cannot create ") + name + ": " + SystemText(error), 0,
             error);
        return;
      }
    }
    if (route->folder) return;
    const std::string path = folders_.Path(folder);
    const std::string fileName = folders_.Resolve(folder, route->parts.back());
    if (kept_.Covers(path, fileName)) {
      Fail(DZ_ERR_UNSAFE_NAME, name,
           std::string("Refused ") + name + ": it would replace the extraction engine");
      return;
    }
    // The data of an entry stored as a symbolic link is written as a plain file holding
    // the link's target: links are never created, so none can lead a later entry astray.
    if (WriteEntry(index, stat, name, path, fileName)) folders_.Add(folder, fileName);
  }

  EntryFile OpenEntry(zip_uint64_t index, const zip_stat_t& stat, const char* name) {
    const bool encrypted =
        (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
    if ((stat.valid & ZIP_STAT_COMP_METHOD) &&
        !zip_compression_method_supported(stat.comp_method, 0)) {
      Fail(DZ_ERR_UNSUPPORTED, name, std::string("Unsupported compression method in ") + name);
      return nullptr;
    }
    if (encrypted && !zip_encryption_method_supported(stat.encryption_method, 0)) {
      Fail(DZ_ERR_UNSUPPORTED, name, std::string("Unsupported encryption method in ") + name);
      return nullptr;
    }
    std::string password = encrypted && request_.password ? request_.password : "";
    bool further = false;
    for (;;) {
      zip_file_t* file =
          zip_fopen_index_encrypted(archive_, index, 0, encrypted ? password.c_str() : nullptr);
      if (file) return EntryFile(file);
      zip_error_t* error = zip_get_error(archive_);
      int code = zip_error_code_zip(error);
      // AES refuses an empty password as an invalid argument: for the user it is one more
      // password that did not open the entry.
      if (further && code == ZIP_ER_INVAL) code = ZIP_ER_WRONGPASSWD;
      if (code != ZIP_ER_WRONGPASSWD && code != ZIP_ER_NOPASSWD) {
        Fail(DZ_ERR_READ_ENTRY, name,
             std::string("Cannot read ") + name + ": " + zip_error_strerror(error), code,
             zip_error_code_system(error));
        return nullptr;
      }
      if (!NextPassword(name, code, password)) return nullptr;
      further = true;
    }
  }

  // The caller's further password after one failed; false, reported, when there is none.
  bool NextPassword(const char* name, int zipError, std::string& password) {
    auto next = reporter_.Password(name);
    if (!next) {
      Fail(DZ_ERR_PASSWORD, name, std::string("Wrong password for ") + name, zipError);
      return false;
    }
    password = std::move(*next);
    return true;
  }

  // Entries the archive library decodes: other methods and AES.
  bool ReadThroughLibrary(zip_uint64_t index, const zip_stat_t& stat, const char* name,
                          const RawEntryReader::Sink& sink) {
    EntryFile entry = OpenEntry(index, stat, name);
    if (!entry) return false;
    const std::uint64_t declared = (stat.valid & ZIP_STAT_SIZE) ? stat.size : UINT64_MAX;
    std::uint64_t written = 0;
    for (;;) {
      const zip_int64_t got = zip_fread(entry.get(), buffer_.data(), buffer_.size());
      if (got < 0) {
        zip_error_t* error = zip_file_get_error(entry.get());
        Fail(DZ_ERR_READ_ENTRY, name,
             std::string("Damaged entry ") + name + ": " + zip_error_strerror(error),
             zip_error_code_zip(error), zip_error_code_system(error));
        return false;
      }
      if (got == 0) break;
      if (static_cast<std::uint64_t>(got) > declared - written) return TooLong(name, declared);
      if (const int error = sink(buffer_.data(), static_cast<std::size_t>(got)))
        return WriteFailed(name, error);
      written += static_cast<std::uint64_t>(got);
    }
    if ((stat.valid & ZIP_STAT_SIZE) && written != stat.size) {
      Fail(DZ_ERR_READ_ENTRY, name, std::string("Damaged entry ") + name + ": size differs",
           ZIP_ER_INCONS);
      return false;
    }
    return true;
  }

  bool ReadRaw(const zip_stat_t& stat, const EntryPlace& place, const char* name,
               const RawEntryReader::Sink& sink) {
    std::string password = request_.password ? request_.password : "";
    for (;;) {
      const DecodeResult result = raw_.Decode(fd_, stat, place, password, sink);
      switch (result.kind) {
        case DecodeResult::kDone:
          return true;
        case DecodeResult::kWrongPassword:
          if (!NextPassword(name, ZIP_ER_WRONGPASSWD, password)) return false;
          continue;
        case DecodeResult::kTooLong:
          return TooLong(name, stat.size);
        case DecodeResult::kWriteFailed:
          return WriteFailed(name, result.systemError);
        case DecodeResult::kDamaged:
          Fail(DZ_ERR_READ_ENTRY, name,
               std::string("Damaged entry ") + name + ": " +
                   ZipText(result.zipError, result.systemError),
               result.zipError, result.systemError);
          return false;
      }
    }
  }

  bool TooLong(const char* name, std::uint64_t declared) {
    Fail(DZ_ERR_READ_ENTRY, name,
         std::string("Damaged entry ") + name + ": it holds more than the " +
             std::to_string(declared) + " bytes it declares",
         ZIP_ER_INCONS);
    return false;
  }

  bool WriteFailed(const char* name, int error) {
    if (error == ECANCELED && reporter_.Stopped()) return false;
    Fail(DZ_ERR_WRITE, name, std::string("Cannot write ") + name + ": " + SystemText(error), 0,
         error);
    return false;
  }

  // Writes the entry's content in place of folder/fileName; true when it is there.
  bool WriteEntry(zip_uint64_t index, const zip_stat_t& stat, const char* name,
                  const std::string& folder, const std::string& fileName) {
    if (!(request_.options & DZ_OPT_OVERWRITE)) {
      struct stat info;
      if (lstat((folder + "/" + fileName).c_str(), &info) == 0) return false;
    }
    OutputFile out;
    if (const int error = out.Create(folder, fileName)) return WriteFailed(name, error);
    const RawEntryReader::Sink sink = [&](const char* data, std::size_t size) {
      if (const int error = out.Write(data, size)) return error;
      done_ += size;
      return Report() ? 0 : ECANCELED;
    };
    const EntryPlace& place = places_[index];
    const bool read = IsRawDecodable(stat, place) ? ReadRaw(stat, place, name, sink)
                                                  : ReadThroughLibrary(index, stat, name, sink);
    if (!read) return false;
    if (const int error = out.Commit((stat.valid & ZIP_STAT_MTIME) ? stat.mtime : time(nullptr)))
      return WriteFailed(name, error);
    return true;
  }

  const dz_extract_request& request_;
  zip_t* archive_;
  int fd_;
  std::vector<EntryPlace> places_;
  Reporter& reporter_;
  std::vector<char> buffer_;
  RawEntryReader raw_;
  FolderTree folders_;
  KeptFile kept_;
  std::uint64_t done_ = 0;
  std::uint64_t reported_ = 0;
};

}  // namespace

std::int32_t ListArchive(const char* archivePath, const char* archiveLabel, Reporter& reporter) {
  Archive archive = OpenArchive(archivePath, archiveLabel, reporter);
  if (!archive) return reporter.Result();
  const auto count = static_cast<zip_uint64_t>(zip_get_num_entries(archive.get(), 0));
  for (zip_uint64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    if (zip_stat_index(archive.get(), i, 0, &stat) != 0) continue;
    if (!reporter.Entry(stat.name, (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0)) break;
  }
  return reporter.Result();
}

std::int32_t ExtractArchive(const dz_extract_request& request, Reporter& reporter) {
  const char* label = request.archive_label ? request.archive_label : request.archive_path;
  struct stat info;
  if (stat(request.base_dir, &info) != 0 || !S_ISDIR(info.st_mode)) {
    reporter.Error(ErrorCode(DZ_ERR_NO_FOLDER), "The extraction folder does not exist");
    return reporter.Result();
  }
  // The library and the entries' own reads share one open file: what was checked of the
  // archive is what is extracted, whatever happens to its name meanwhile.
  const Descriptor file(open(request.archive_path, O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) {
    OpenArchive(request.archive_path, label, reporter);  // says why, as the library sees it
    return reporter.Result();
  }
  int error = 0;
  const int handed = dup(file.get());
  Archive archive(handed < 0 ? nullptr : zip_fdopen(handed, ZIP_RDONLY, &error));
  if (!archive) {
    if (handed >= 0) close(handed);
    ReportOpenFailure(handed < 0 ? ZIP_ER_OPEN : error, handed < 0 ? errno : 0, label, reporter);
    return reporter.Result();
  }
  auto places = ReadEntryPlaces(file.get(), archive.get());
  if (const auto* refused = std::get_if<PlacesRefused>(&places)) {
    reporter.Error(ErrorCode(DZ_ERR_OPEN_ARCHIVE, refused->zipError),
                   std::string("Refused archive ") + label + ": " + refused->text);
    return reporter.Result();
  }
  Extraction(request, archive.get(), file.get(),
             std::get<std::vector<EntryPlace>>(std::move(places)), reporter)
      .Run();
  return reporter.Result();
}

}  // namespace setup::engine
