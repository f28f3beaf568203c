#include "engine/Extractor.h"

#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/Descriptor.h"
#include "engine/EngineMessages.h"
#include "engine/EntryName.h"
#include "engine/EntryPlaces.h"
#include "engine/EntryWriter.h"
#include "engine/FolderTree.h"
#include "engine/Reasons.h"
#include "engine/SystemFiles.h"
#include "engine/WindowsCase.h"

namespace setup::engine {
namespace {

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

void ReportOpenFailure(int zipError, int systemError, const char* label, Reporter& reporter) {
  reporter.Error(
      ErrorCode(DZ_ERR_OPEN_ARCHIVE, zipError, systemError),
      text::Compose(text::kCannotOpenArchive, {label, ArchiveReason(zipError, systemError)}));
}

// Reports why the archive file cannot be opened: what is no regular file is no archive.
void ReportUnopened(int systemError, const char* label, Reporter& reporter) {
  if (systemError == EINVAL)
    ReportOpenFailure(ZIP_ER_NOZIP, 0, label, reporter);
  else if (systemError == ENOENT)
    ReportOpenFailure(ZIP_ER_NOENT, 0, label, reporter);
  else
    ReportOpenFailure(ZIP_ER_OPEN, systemError, label, reporter);
}

// Opens the archive, or reports why it cannot be opened.
Archive OpenArchive(const char* path, const char* label, Reporter& reporter) {
  // What is no regular file is no archive, and the library never gets to open it: a FIFO
  // would block it for ever.
  int openError = 0;
  if (!OpenArchiveFile(path, openError)->valid()) {
    ReportUnopened(openError, label, reporter);
    return Archive(nullptr);
  }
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
    const auto slash = path.find_last_of(kNativeSeparators);
    name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    file_ = IdentityOfPath(path);
    folder_ = IdentityOfPath(folder);
  }

  // Whether writing name into the open folder would replace the kept file; when no file
  // of that name may be there (present false), only its folder and name can tell.
  bool Covers(NativeFile folder, const std::string& name, bool present) const {
    if (present && file_ && IdentityBelow(folder, name) == file_) return true;
    return folder_ && WindowsCaseKey(name) == WindowsCaseKey(name_) &&
           IdentityOf(folder) == folder_;
  }

 private:
  std::string name_;
  std::optional<FileIdentity> file_;
  std::optional<FileIdentity> folder_;
};

// The calling thread plans each entry (its route, folders and name, in archive order)
// and hands it to a pool of writers, one per hardware thread, each with its own buffers
// and archive handle and carrying a few entries at once. Every report to the caller is
// made on the calling thread: writers post what they have to say and wait for the
// answers they need. Progress is reported as it comes; failures and password questions
// are taken in archive order, as one writer would meet them, so that the last error and
// the passwords given do not depend on timing.
class Extraction final : private Liaison {
 public:
  Extraction(const dz_extract_request& request, zip_t* archive, NativeFile fd,
             std::vector<EntryPlace> places, Reporter& reporter)
      : request_(request),
        archive_(archive),
        fd_(fd),
        places_(std::move(places)),
        reporter_(reporter),
        folders_(request.base_dir),
        kept_(request) {}

  ~Extraction() override { Finish(); }
  Extraction(const Extraction&) = delete;
  Extraction& operator=(const Extraction&) = delete;

  void Run() {
    const auto count = static_cast<zip_uint64_t>(zip_get_num_entries(archive_, 0));
    std::uint64_t total = 0;
    for (zip_uint64_t i = 0; i < count; ++i) total += EntrySize(i);
    if (!reporter_.Total(total) || !reporter_.Progress(0)) return;
    // No more writers than entries: a writer costs its buffers whether it writes or not.
    const auto entries = static_cast<unsigned>(std::min<zip_uint64_t>(count, kMostWriters));
    const unsigned writers =
        std::clamp(std::min(std::thread::hardware_concurrency(), entries), 1u, kMostWriters);
    capacity_ = writers * EntryWriter::kTogether;
    for (unsigned i = 0; i < writers; ++i) threads_.emplace_back([this] { Work(); });
    for (zip_uint64_t i = 0; i < count && !stop_; ++i) {
      Outcome outcome{i, EntrySize(i), 0, std::nullopt, ""};
      if (auto job = Plan(outcome))
        Submit(std::move(*job), outcome.size);
      else
        Finished(std::move(outcome));
    }
    Finish();
    // Said last, so that the message the user is shown names every entry passed over
    // for its name, not only the last one.
    if (!refusedNames_.empty() && !stop_)
      reporter_.Error(
          ErrorCode(DZ_ERR_UNSAFE_NAME),
          text::Compose(text::kUnholdableNames, {std::to_string(refusedCount_), refusedNames_}));
    reporter_.End();
  }

 private:
  // Beyond this, more writers only add memory: the disk and the planning of the entries
  // on the calling thread set the pace.
  static constexpr unsigned kMostWriters = 16;
  static constexpr std::size_t kMostRefusedText = 4096;

  // How an entry ended.
  struct Outcome {
    zip_uint64_t index;
    std::uint64_t size;
    std::uint64_t written;
    std::optional<EntryFailure> failure;
    std::string name;
  };
  struct Question {
    zip_uint64_t index;
    std::string name;
    std::promise<std::optional<std::string>>* answer;
  };

  // Keeps the name for the closing message, within a bound that an archive of countless
  // such names cannot stretch.
  void NameRefused(const std::string& name) {
    ++refusedCount_;
    if (refusedNames_.size() > kMostRefusedText) return;
    if (!refusedNames_.empty()) refusedNames_ += ", ";
    refusedNames_ += refusedNames_.size() + name.size() > kMostRefusedText ? "..." : name;
  }

  static std::uint64_t SizeIn(const zip_stat_t& stat) {
    return (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
  }
  std::uint64_t EntrySize(zip_uint64_t index) {
    zip_stat_t stat;
    return zip_stat_index(archive_, index, 0, &stat) == 0 ? SizeIn(stat) : 0;
  }
  static std::string Destination(const EntryJob& job) { return job.folder + "/" + job.fileName; }

  static std::optional<EntryFailure> Failure(int shortCode, const std::string& text,
                                             int error = 0) {
    return EntryFailure{shortCode, text, 0, error};
  }

  // Why the folder of an entry could not be reached. A link is left as it is and not
  // followed: it may lead anywhere, and it may be the user's own.
  static std::optional<EntryFailure> FolderFailure(const std::string& name, int error) {
    if (error == ELOOP)
      return Failure(DZ_ERR_UNSAFE_NAME, text::Compose(text::kThroughLink, {name}));
    return Failure(DZ_ERR_WRITE,
                   text::Compose(text::kCannotCreate, {name, text::SystemReason(error)}), error);
  }

  // The entry's route made and its file named; no value, with outcome filled in, when
  // there is nothing to write.
  std::optional<EntryJob> Plan(Outcome& outcome) {
    EntryJob job;
    job.index = outcome.index;
    if (zip_stat_index(archive_, job.index, 0, &job.stat) != 0) {
      zip_error_t* error = zip_get_error(archive_);
      outcome.failure = EntryFailure{
          DZ_ERR_READ_ENTRY,
          text::Compose(text::kDamagedUnnamed,
                        {ArchiveReason(zip_error_code_zip(error), zip_error_code_system(error))}),
          zip_error_code_zip(error), 0};
      return std::nullopt;
    }
    job.name = outcome.name = job.stat.name;
    const std::string& name = job.name;
    if (!reporter_.Entry(name.c_str(), outcome.size)) {
      stop_ = true;
      return std::nullopt;
    }
    auto route = RouteOfEntry(name);
    if (!route) {
      outcome.failure = Failure(DZ_ERR_UNSAFE_NAME, text::Compose(text::kOutside, {name}));
      return std::nullopt;
    }
    if (!(request_.options & DZ_OPT_DIR_NAMES)) {
      if (route->folder) return std::nullopt;
      if (!route->parts.empty()) route->parts.erase(route->parts.begin(), route->parts.end() - 1);
    }
    for (const std::string& part : route->parts) {
      if (WindowsCanHold(part)) continue;
      NameRefused(name);
      outcome.failure = Failure(DZ_ERR_UNSAFE_NAME, text::Compose(text::kUnholdableName, {name}));
      return std::nullopt;
    }
    if (route->parts.empty()) return std::nullopt;
    const std::size_t folders = route->folder ? route->parts.size() : route->parts.size() - 1;
    FolderTree::Folder folder = FolderTree::kBase;
    for (std::size_t i = 0; i < folders; ++i) {
      // A file of that name still being written comes first: the folder then fails on
      // it, as it would after it.
      if (!folders_.Knows(folder, route->parts[i]))
        AwaitFile(folders_.Path(folder) + "/" + folders_.Resolve(folder, route->parts[i]));
      if (const int error = folders_.Enter(folder, route->parts[i])) {
        outcome.failure = FolderFailure(name, error);
        return std::nullopt;
      }
    }
    if (route->folder) return std::nullopt;
    int error = 0;
    job.directory = folders_.Open(folder, error);
    if (!job.directory) {
      outcome.failure = FolderFailure(name, error);
      return std::nullopt;
    }
    job.folder = folders_.Path(folder);
    job.fileName = folders_.Resolve(folder, route->parts.back());
    // A name the folder does not hold is not asked for: nothing is there to be the engine.
    job.replaces = folders_.MayHold(folder, job.fileName);
    if (kept_.Covers(job.directory->get(), job.fileName, job.replaces)) {
      outcome.failure =
          Failure(DZ_ERR_UNSAFE_NAME, text::Compose(text::kWouldReplaceEngine, {name}));
      return std::nullopt;
    }
    if (!(request_.options & DZ_OPT_OVERWRITE)) {
      AwaitFile(job.folder + "/" + job.fileName);
      if (IdentityBelow(job.directory->get(), job.fileName)) return std::nullopt;
    }
    // Known from now on, so that a later entry spelling it otherwise replaces this one.
    // The data of an entry stored as a symbolic link is written as a plain file holding
    // the link's target: links are never created, so none can lead a later entry astray.
    folders_.Add(folder, job.fileName);
    job.raw = IsRawDecodable(job.stat, places_[job.index]);
    return job;
  }

  // Serves the writers until no entry is writing the file at path.
  void AwaitFile(const std::string& path) {
    std::unique_lock lock(mutex_);
    while (writing_.count(path)) Serve(lock);
  }

  // Queues the job once the writers have room and no earlier entry is still writing the
  // same file, so that the later of two entries of one name is the one that stays.
  void Submit(EntryJob job, std::uint64_t size) {
    const std::string destination = Destination(job);
    std::unique_lock lock(mutex_);
    while (!stop_ && (running_.size() >= capacity_ || writing_.count(destination))) Serve(lock);
    if (stop_) {
      lock.unlock();
      Finished({job.index, size, 0, std::nullopt, job.name});
      return;
    }
    running_.insert(job.index);
    writing_.insert(destination);
    jobs_.push_back(std::move(job));
    work_.notify_one();
  }

  bool Answerable() const {
    return !questions_.empty() && !running_.empty() &&
           questions_.front().index == *running_.begin();
  }

  // Takes what writers posted, waiting for something when there is nothing, and answers
  // it with the lock released.
  void Serve(std::unique_lock<std::mutex>& lock) {
    posted_.wait(lock, [this] { return Answerable() || !ended_.empty() || !progress_.empty(); });
    std::optional<Question> question;
    if (Answerable()) {
      question = std::move(questions_.front());
      questions_.erase(questions_.begin());
    }
    auto ended = std::move(ended_);
    auto progress = std::move(progress_);
    ended_.clear();
    progress_.clear();
    for (const auto& [queued, outcome] : ended) {
      running_.erase(outcome.index);
      writing_.erase(queued);
    }
    lock.unlock();
    if (question) question->answer->set_value(reporter_.Password(question->name.c_str()));
    for (const std::uint64_t written : progress) {
      writtenSeen_ = written;
      ReportProgress();
    }
    for (auto& item : ended) Finished(std::move(item.second));
    lock.lock();
  }

  // Counts the entry as processed and reports the failures of the entries ended so far
  // in archive order.
  void Finished(Outcome outcome) {
    completed_ += outcome.size;
    writtenOfCompleted_ += outcome.written;
    ReportProgress();
    finished_.emplace(outcome.index, std::move(outcome));
    for (auto next = finished_.begin(); next != finished_.end() && next->first == nextReported_;
         next = finished_.erase(next), ++nextReported_) {
      const auto& failure = next->second.failure;
      if (!failure || failure->silent) continue;
      const std::int32_t code =
          ErrorCode(failure->shortCode, failure->zipError, failure->systemError);
      if (!(reporter_.Error(code, failure->text) &&
            reporter_.Skipped(code, next->second.name.c_str())))
        stop_ = true;
    }
  }

  // Entries ended count whole; those being written, by what they wrote so far.
  void ReportProgress() {
    const std::uint64_t done = completed_ + (writtenSeen_ - writtenOfCompleted_);
    if (done == reported_) return;
    reported_ = done;
    if (!reporter_.Progress(done)) stop_ = true;
  }

  // Waits for every writer to end, serving their last posts.
  void Finish() {
    if (threads_.empty()) return;
    {
      std::unique_lock lock(mutex_);
      while (!running_.empty()) Serve(lock);
      closing_ = true;
    }
    work_.notify_all();
    for (auto& thread : threads_) thread.join();
    threads_.clear();
  }

  void Work() {
    EntryWriter writer(request_, fd_, places_, *this);
    writer.Run();
  }

  // Liaison, called by writers. Jobs leave the queue in archive order, so that every
  // entry a writer holds comes before every one still queued: the earliest entry not
  // ended is always with a writer, which can ask its question or finish it.
  std::optional<EntryJob> Take(bool holdsNone) override {
    std::unique_lock lock(mutex_);
    if (holdsNone) {
      ++idle_;
      work_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
      --idle_;
      if (jobs_.empty()) return std::nullopt;
    } else if (jobs_.size() <= idle_ || !jobs_.front().raw) {
      // Left to the idle writers; and an entry the library reads may ask for passwords,
      // which a writer holding others must not wait for.
      return std::nullopt;
    }
    EntryJob job = std::move(jobs_.front());
    jobs_.pop_front();
    return job;
  }
  void Ended(EntryJob job, std::optional<EntryFailure> failure, std::uint64_t written) override {
    std::string destination = Destination(job);
    Outcome outcome{job.index, SizeIn(job.stat), written, std::move(failure), std::move(job.name)};
    std::lock_guard lock(mutex_);
    ended_.push_back({std::move(destination), std::move(outcome)});
    posted_.notify_one();
  }
  bool Written(std::uint64_t bytes) override {
    std::lock_guard lock(mutex_);
    written_ += bytes;
    progress_.push_back(written_);
    posted_.notify_one();
    return !stop_;
  }
  bool Stopping() const override { return stop_; }
  std::optional<std::string> Password(zip_uint64_t index, const std::string& name) override {
    std::promise<std::optional<std::string>> answer;
    auto future = answer.get_future();
    {
      std::lock_guard lock(mutex_);
      if (stop_) return std::nullopt;
      questions_.push_back({index, name, &answer});
      std::sort(questions_.begin(), questions_.end(),
                [](const Question& a, const Question& b) { return a.index < b.index; });
      posted_.notify_one();
    }
    return future.get();
  }

  const dz_extract_request& request_;
  zip_t* archive_;
  NativeFile fd_;
  std::vector<EntryPlace> places_;
  Reporter& reporter_;
  FolderTree folders_;
  KeptFile kept_;

  // The calling thread's own.
  std::uint64_t completed_ = 0;  // sizes of the entries ended or passed over
  std::uint64_t writtenOfCompleted_ = 0;
  std::uint64_t writtenSeen_ = 0;
  std::uint64_t reported_ = 0;
  std::map<zip_uint64_t, Outcome> finished_;  // ended, failures not yet reported
  zip_uint64_t nextReported_ = 0;
  std::atomic<bool> stop_ = false;
  std::string refusedNames_;  // entries refused for their names, for the closing message
  std::uint64_t refusedCount_ = 0;

  // Shared with the writers, under mutex_.
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable work_;    // jobs queued, or closing
  std::condition_variable posted_;  // something for the calling thread
  std::deque<EntryJob> jobs_;
  std::size_t capacity_ = 0;        // entries queued or being written at most
  std::size_t idle_ = 0;            // writers waiting for a job
  std::set<zip_uint64_t> running_;  // queued or being written
  std::set<std::string> writing_;   // their destinations
  std::vector<std::pair<std::string, Outcome>> ended_;
  std::vector<std::uint64_t> progress_;  // written_ after each piece
  std::vector<Question> questions_;      // in archive order
  std::uint64_t written_ = 0;
  bool closing_ = false;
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
  if (!IsFolder(request.base_dir)) {
    reporter.Error(ErrorCode(DZ_ERR_NO_FOLDER), text::kNoFolder);
    return reporter.Result();
  }
  // The library and the entries' own reads share one open file: what was checked of the
  // archive is what is extracted, whatever happens to its name meanwhile.
  int openError = 0;
  const std::unique_ptr<Descriptor> file = OpenArchiveFile(request.archive_path, openError);
  if (!file->valid()) {
    ReportUnopened(openError, label, reporter);
    return reporter.Result();
  }
  int error = 0;
  int systemError = 0;
  std::unique_ptr<Descriptor> keeper;
  Archive archive(OpenArchiveLibrary(file->get(), false, keeper, error, systemError));
  if (!archive) {
    ReportOpenFailure(error, systemError, label, reporter);
    return reporter.Result();
  }
  auto places = ReadEntryPlaces(file->get(), archive.get());
  if (const auto* refused = std::get_if<PlacesRefused>(&places)) {
    reporter.Error(ErrorCode(DZ_ERR_OPEN_ARCHIVE, refused->zipError),
                   text::Compose(text::kRefusedArchive, {label, refused->text}));
    return reporter.Result();
  }
  Extraction(request, archive.get(), file->get(),
             std::get<std::vector<EntryPlace>>(std::move(places)), reporter)
      .Run();
  return reporter.Result();
}

}  // namespace setup::engine
