#include "engine/Extractor.h"

#include <sys/stat.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/EntryName.h"
#include "engine/FolderIndex.h"
#include "engine/OutputFile.h"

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

// Opens the archive, or reports why it cannot be opened.
Archive OpenArchive(const char* path, const char* label, Reporter& reporter) {
  int error = 0;
  zip_t* archive = zip_open(path, ZIP_RDONLY, &error);
  if (!archive) {
    zip_error_t detail;
    zip_error_init_with_code(&detail, error);
    reporter.Error(
        ErrorCode(DZ_ERR_OPEN_ARCHIVE, error, zip_error_code_system(&detail)),
        std::string("Cannot open archive ") + label + ": " + zip_error_strerror(&detail));
    zip_error_fini(&detail);
  }
  return Archive(archive);
}

class Extraction {
 public:
  Extraction(const dz_extract_request& request, zip_t* archive, Reporter& reporter)
      : request_(request), archive_(archive), reporter_(reporter), buffer_(kChunk) {}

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
    std::string folder = request_.base_dir;
    std::string routeSoFar;
    for (std::size_t i = 0; i < folders; ++i) {
      routeSoFar += "/" + route->parts[i];
      if (const auto made = madeFolders_.find(routeSoFar); made != madeFolders_.end()) {
        folder = made->second;
        continue;
      }
      if (const int error = MakeFolder(folder, route->parts[i])) {
        Fail(DZ_ERR_WRITE, name, std::string("Cannot create ") + name + ": " + SystemText(error), 0,
             error);
        return;
      }
      madeFolders_.emplace(routeSoFar, folder);
    }
    if (route->folder) return;
    // The data of an entry stored as a symbolic link is written as a plain file holding
    // the link's target: links are never created, so none can lead a later entry astray.
    WriteEntry(index, stat, name, folder, names_.Resolve(folder, route->parts.back()));
  }

  // Makes (or finds) the sub-folder part of folder and moves folder on to it.
  int MakeFolder(std::string& folder, const std::string& part) {
    const std::string existing = names_.Resolve(folder, part);
    const std::string path = folder + "/" + existing;
    if (mkdir(path.c_str(), 0777) == 0) {
      names_.Add(folder, existing);
    } else {
      if (errno != EEXIST) return errno;
      struct stat info;
      if (stat(path.c_str(), &info) != 0) return errno;
      if (!S_ISDIR(info.st_mode)) return ENOTDIR;
    }
    folder = path;
    return 0;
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
    for (;;) {
      zip_file_t* file =
          zip_fopen_index_encrypted(archive_, index, 0, encrypted ? password.c_str() : nullptr);
      if (file) return EntryFile(file);
      zip_error_t* error = zip_get_error(archive_);
      const int code = zip_error_code_zip(error);
      if (code != ZIP_ER_WRONGPASSWD && code != ZIP_ER_NOPASSWD) {
        Fail(DZ_ERR_READ_ENTRY, name,
             std::string("Cannot read ") + name + ": " + zip_error_strerror(error), code,
             zip_error_code_system(error));
        return nullptr;
      }
      auto further = reporter_.Password(name);
      if (!further) {
        Fail(DZ_ERR_PASSWORD, name, std::string("Wrong password for ") + name, code);
        return nullptr;
      }
      password = std::move(*further);
    }
  }

  void WriteEntry(zip_uint64_t index, const zip_stat_t& stat, const char* name,
                  const std::string& folder, const std::string& fileName) {
    if (!(request_.options & DZ_OPT_OVERWRITE)) {
      struct stat info;
      if (lstat((folder + "/" + fileName).c_str(), &info) == 0) return;
    }
    EntryFile entry = OpenEntry(index, stat, name);
    if (!entry) return;
    OutputFile out;
    auto writeFailed = [&](int error) {
      Fail(DZ_ERR_WRITE, name, std::string("Cannot write ") + name + ": " + SystemText(error), 0,
           error);
    };
    if (const int error = out.Create(folder, fileName)) return writeFailed(error);
    std::uint64_t written = 0;
    for (;;) {
      const zip_int64_t got = zip_fread(entry.get(), buffer_.data(), buffer_.size());
      if (got < 0) {
        zip_error_t* error = zip_file_get_error(entry.get());
        Fail(DZ_ERR_READ_ENTRY, name,
             std::string("Damaged entry ") + name + ": " + zip_error_strerror(error),
             zip_error_code_zip(error), zip_error_code_system(error));
        return;
      }
      if (got == 0) break;
      if (const int error = out.Write(buffer_.data(), static_cast<std::size_t>(got)))
        return writeFailed(error);
      written += static_cast<std::uint64_t>(got);
      done_ += static_cast<std::uint64_t>(got);
      if (!Report()) return;
    }
    if ((stat.valid & ZIP_STAT_SIZE) && written != stat.size) {
      Fail(DZ_ERR_READ_ENTRY, name, std::string("Damaged entry ") + name + ": size differs",
           ZIP_ER_INCONS);
      return;
    }
    if (const int error = out.Commit((stat.valid & ZIP_STAT_MTIME) ? stat.mtime : time(nullptr)))
      return writeFailed(error);
    names_.Add(folder, fileName);
  }

  const dz_extract_request& request_;
  zip_t* archive_;
  Reporter& reporter_;
  std::vector<char> buffer_;
  FolderIndex names_;
  // Folder routes of the archive already made, with the native folders they lead to.
  std::unordered_map<std::string, std::string> madeFolders_;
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
  Archive archive = OpenArchive(request.archive_path, label, reporter);
  if (!archive) return reporter.Result();
  Extraction(request, archive.get(), reporter).Run();
  return reporter.Result();
}

}  // namespace setup::engine
