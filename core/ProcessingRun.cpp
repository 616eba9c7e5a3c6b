// The processing run, and the flow it follows through the core, a file for each step:
//   FileList     the list check: existing files, and no report that would replace an input;
//   InputFile    each input read a piece at a time, up to its size when opened;
//   TextReader   decoding by the byte-order mark or the ANSI code page (TextRules.h);
//   TextCutter   cutting into words by the input mode (InputModes.h, TextRules.h);
//   WordTable    an id for every distinct word;
//   RunState     the window's counts, its series kept in temporaries as they come;
//   Measures     the lexical-diversity measures (--measures), from the word ids of the text;
//   TextReports  the four reports, each given its name once complete (ReportFile where that
//                cannot serve).

#include "lexidrift/ProcessingRun.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <system_error>
#include <thread>

#include "core/FileList.h"
#include "core/JsonLinesInput.h"
#include "core/Measures.h"
#include "core/ReportNameSafety.h"
#include "core/RunState.h"
#include "core/TextCutter.h"
#include "core/TextReports.h"
#include "core/platform/Platform.h"
#include "lexidrift/InputModes.h"
#include "lexidrift/RunErrors.h"
#include "lexidrift/UsableCores.h"

namespace lexidrift {

namespace {

// A text handed to a job: a listed file, or a text of a JSON Lines file with its characters.
struct QueuedText {
  std::string name;  // as the table and the messages name it: its path, its id or PATH:LINE
  std::string base;  // its reports' base (ReportBase)
  const ReportNameStates* states = nullptr;  // what the list check learnt of its report names
  std::optional<std::string> characters;     // held in memory, as UTF-8 without a mark
  std::optional<std::string> failure;        // it could not be taken: the run ends with this
};

// Where the texts of a run come from, in list order; asked by one job at a time.
class TextQueue {
 public:
  virtual ~TextQueue() = default;
  // The next text, or nothing at the end.
  virtual std::optional<QueuedText> Next() = 0;
};

// The listed files.
class FileQueue : public TextQueue {
 public:
  FileQueue(const std::vector<std::string>& files, const std::vector<ReportNameStates>& states,
            const RunSettings& settings)
      : files_(files), states_(states), settings_(settings) {}
  std::optional<QueuedText> Next() override {
    if (next_ == files_.size()) return std::nullopt;
    const std::size_t index = next_++;
    return QueuedText{files_[index], ReportBaseFor(files_[index], settings_), &states_[index],
                      std::nullopt, std::nullopt};
  }

 private:
  const std::vector<std::string>& files_;
  const std::vector<ReportNameStates>& states_;
  const RunSettings& settings_;
  std::size_t next_ = 0;
};

// The texts of the listed JSON Lines files, one a line, read as they are asked for; with a
// shard, only every shard.count-th line of all, the others passed over unread. Their reports go
// under the reports folder, in a folder named as the file's reports would be, each named by its
// id or its line number; a report that is a listed input ends the run there, as the list check
// would, and so does an id that names the reports of an earlier line.
class JsonLinesQueue : public TextQueue {
 public:
  JsonLinesQueue(const std::vector<std::string>& files, const std::vector<FileIdentity>& identities,
                 const RunSettings& settings, RunMessages& messages)
      : files_(files), settings_(settings), messages_(messages) {
    for (const FileIdentity& identity : identities) inputs_.insert(identity);
    for (const std::string& list : settings.listFiles) {
      FileIdentity identity;
      if (IsExistingFile(list, &identity)) inputs_.insert(identity);
    }
  }
  std::optional<QueuedText> Next() override;

 private:
  // The next line of the shard, or nothing at the end; throws RunError.
  std::optional<JsonLinesText> NextLine();
  // The failure of a report of `base` that is a listed input (a hard link to one), or that
  // would be written through a link, FIFO or device under the reports folder, if any: one look
  // at each name.
  std::optional<std::string> ReportFailure(const std::string& base);

  const std::vector<std::string>& files_;
  const RunSettings& settings_;
  RunMessages& messages_;
  std::set<FileIdentity> inputs_;
  std::size_t file_ = 0;  // the file read now, or the next one
  std::unique_ptr<JsonLinesReader> reader_;
  std::uint64_t lines_ = 0;                           // lines of all files come to so far
  std::map<std::string, std::uint64_t> reportNames_;  // of the file read now, by line
  std::set<std::string> sound_;  // folders under the reports folder found no link
  bool failed_ = false;
};

std::optional<JsonLinesText> JsonLinesQueue::NextLine() {
  for (;;) {
    if (!reader_) {
      if (file_ == files_.size()) return std::nullopt;
      reader_ = std::make_unique<JsonLinesReader>(files_[file_], *settings_.jsonLines);
      reportNames_.clear();
      messages_.FileStarted(files_[file_], file_, files_.size(), reader_->Size());
    }
    const std::uint64_t line = lines_;
    const bool taken = line % settings_.shard.count == settings_.shard.index;
    std::optional<JsonLinesText> text;
    const bool more = taken ? (text = reader_->Next()).has_value() : reader_->Skip();
    messages_.BytesRead(reader_->BytesRead());
    if (!more) {
      reader_.reset();
      ++file_;
      continue;
    }
    ++lines_;
    if (taken) return text;
  }
}

std::optional<QueuedText> JsonLinesQueue::Next() {
  if (failed_) return std::nullopt;
  QueuedText queued;
  try {
    std::optional<JsonLinesText> text = NextLine();
    if (!text) return std::nullopt;
    queued.name = std::move(text->name);
    queued.characters = std::move(text->text);
    if (settings_.writeReports) {
      const std::string& path = files_[file_];
      const auto [earlier, isNew] = reportNames_.emplace(text->fileName, text->line);
      if (!isNew) {
        throw RunError(FileErrorMessage("read", path,
                                        "Line " + std::to_string(text->line) +
                                            ": its id names the reports of line " +
                                            std::to_string(earlier->second) + " too"));
      }
      queued.base = ReportBaseUnder(settings_.reportsFolder, path + "/" + text->fileName + ".txt",
                                    settings_.lagText);
      queued.failure = ReportFailure(queued.base);
    }
  } catch (const std::exception&) {
    queued.failure = FailureText({});
  }
  failed_ = queued.failure.has_value();
  return queued;
}

std::optional<std::string> JsonLinesQueue::ReportFailure(const std::string& base) {
  // The folders found sound are not looked at again for the file's other lines; each text's
  // folder is looked at once more before its reports' folder is opened.
  if (const auto unsafe = FindUnsafeReportName(settings_.reportsFolder,
                                               base.substr(0, base.rfind('/') + 1), &sound_)) {
    return UnsafeReportNameMessage(*unsafe);
  }
  for (const ReportKind kind : WrittenKinds(settings_.growthStep > 0)) {
    const std::string name = ReportName(base, kind);
    platform::FileStatus info;
    if (platform::Status(name, false, info) != 0) continue;
    if (info.kind != platform::FileKind::Regular && info.kind != platform::FileKind::Folder) {
      return UnsafeReportNameMessage({name, KindOfName(info.kind)});
    }
    if (inputs_.contains(info.identity)) {
      std::vector<std::string> inputs = files_;
      inputs.insert(inputs.end(), settings_.listFiles.begin(), settings_.listFiles.end());
      for (const std::string& input : inputs) {
        FileIdentity identity;
        if (IsExistingFile(input, &identity) && identity == info.identity) {
          return ReportCollisionMessage({name, input});
        }
      }
    }
  }
  return std::nullopt;
}

// The first name under the reports folder that a report of a listed text would be written
// through (FindUnsafeReportName): for a JSON Lines file, along its reports' folder.
std::optional<UnsafeReportName> FindUnsafeReportNames(const std::vector<std::string>& fileList,
                                                      const RunSettings& settings) {
  std::set<std::string> sound;
  for (const std::string& path : fileList) {
    if (settings.jsonLines) {
      const std::string base = ReportBaseUnder(settings.reportsFolder, path + "/0.txt", "");
      if (auto unsafe = FindUnsafeReportName(settings.reportsFolder,
                                             base.substr(0, base.rfind('/') + 1), &sound)) {
        return unsafe;
      }
      continue;
    }
    const std::string base = ReportBaseFor(path, settings);
    for (const ReportKind kind : WrittenKinds(settings.growthStep > 0)) {
      if (auto unsafe =
              FindUnsafeReportName(settings.reportsFolder, ReportName(base, kind), &sound)) {
        return unsafe;
      }
    }
  }
  return std::nullopt;
}

// Under the reports folder a relative path keeps its folders and an absolute one (or one that
// climbs above the working folder) is placed by its full path, so that tmp/x.txt and /tmp/x.txt
// would share their reports. Two listed files whose reports would meet there, though next to
// them they would not, end the run before anything is written: the message saying so, or none.
// (Files of one folder whose names differ in their last four characters share their reports
// wherever these go, as they do next to them.)
std::optional<std::string> FindSharedReports(const std::vector<std::string>& fileList,
                                             const std::vector<FileIdentity>& identities,
                                             const RunSettings& settings) {
  struct Owner {
    std::size_t line;
    std::string fullBase;  // the base its reports would have next to it, from its full path
  };
  std::map<std::string, Owner> owners;  // by the reports' place under the folder
  for (std::size_t line = 0; line < fileList.size() && line < identities.size(); ++line) {
    const std::string& path = fileList[line];
    std::error_code error;
    const std::string full = std::filesystem::absolute(path, error).lexically_normal().string();
    if (error) continue;
    const bool jsonLines = settings.jsonLines.has_value();
    // A JSON Lines file's reports go into a folder of its own, named by its path.
    const std::string place =
        jsonLines ? ReportBaseUnder(settings.reportsFolder, path + "/0.txt", "")
                  : ReportName(ReportBaseFor(path, settings), ReportKind::TypeDistribution);
    const std::string fullBase = jsonLines ? full : ReportBase(full, settings.lagText);
    const auto [owner, isNew] = owners.emplace(place, Owner{line, fullBase});
    if (isNew || owner->second.fullBase == fullBase) continue;
    const FileIdentity& other = identities[owner->second.line];
    if (other.device == identities[line].device && other.inode == identities[line].inode) continue;
    const std::string shown = jsonLines ? place.substr(0, place.rfind('/')) : place;
    std::string message = "The inputs \"" + fileList[owner->second.line];
    message += "\" and \"" + path;
    message +=
        "\" are different files whose reports would have the same names under the reports folder "
        "(\"";
    message += shown;
    message += "\"). The procedure will be terminated.";
    return message;
  }
  return std::nullopt;
}

// Files of one folder whose paths differ only in their last four characters write the same
// reports, the later's replacing the earlier's: the caller hears of each pair before the
// first text. The same file listed twice writes the same reports twice, which loses nothing.
void TellOfReportsReplacedInRun(const std::vector<std::string>& fileList,
                                const std::vector<FileIdentity>& identities,
                                const RunSettings& settings, RunMessages& messages) {
  std::map<std::string, std::size_t> last;  // by the first report's name, the line writing it
  std::vector<std::pair<std::size_t, std::size_t>> replaced;
  for (std::size_t line = 0; line < fileList.size() && line < identities.size(); ++line) {
    const std::string report =
        ReportName(ReportBaseFor(fileList[line], settings), ReportKind::TypeDistribution);
    const auto [writer, isNew] = last.emplace(report, line);
    if (isNew) continue;
    if (identities[writer->second] != identities[line]) replaced.emplace_back(writer->second, line);
    writer->second = line;
  }
  for (const auto& [earlier, later] : replaced) {
    messages.ReportsReplacedInRun(
        fileList[earlier], fileList[later],
        ReportName(ReportBaseFor(fileList[later], settings), ReportKind::TypeDistribution));
  }
}

// "Cannot read file "P". Out of memory", saying the address-space limit where one is set: with
// it, the text named is where memory ran out, not what took it.
std::string OutOfMemoryText(const std::string& name) {
  std::string reason = "Out of memory";
  const platform::AddressSpace space = platform::AddressSpaceNow();
  if (space.limit != 0) {
    reason += ", the address space being limited to " + std::to_string(space.limit >> 20) + " MB";
  }
  return ErrorBoxText(name.empty() ? reason : FileErrorMessage("read", name, reason));
}

// What reading a text came to, waiting for its turn to be placed.
struct FinishedText {
  std::string name;
  TextSummary summary;
  ReadyReports reports;
  std::optional<std::string> failure;  // the error box's text, if reading it failed
  bool cancelled = false;
};

// The texts of a run, read by one or more jobs and placed in list order. Each job takes the
// next text to read, as long as it is not too far ahead of the texts placed; whichever job
// finishes the text placed next places it and every finished one after it.
class Texts {
 public:
  // `textThreads`: the cores a large text may take (RunState);
  // `walkThreads`: those the measures' walks of a long text may take (Measures).
  Texts(TextQueue& queue, std::size_t count, InputMode mode, const RunSettings& settings,
        RunMessages& messages, std::size_t ahead, unsigned textThreads, unsigned walkThreads)
      : queue_(queue),
        count_(count),
        mode_(mode),
        settings_(settings),
        messages_(messages),
        ahead_(ahead),
        textThreads_(textThreads),
        walkThreads_(walkThreads) {}

  // A job's work: texts read one after another until none is left or the run stops.
  void Work();
  RunOutcome Outcome() const { return outcome_; }
  /// What stopped a job outside any text, if anything did (once every job has returned).
  const std::optional<std::string>& LateFailure() const { return lateFailure_; }

 private:
  // A job's messages while it reads text `index`: its progress counts only while it is the
  // text placed next, and a run that has stopped cancels it.
  class JobMessages : public RunMessages {
   public:
    JobMessages(Texts& texts, std::size_t index) : texts_(texts), index_(index) {}
    void ShowMessage(const std::string&) override {}
    void ShowError(const std::string&) override {}
    void BytesRead(std::uint64_t bytes) override { texts_.Progress(index_, bytes); }
    bool CancelRequested() override {
      return texts_.Stopped() || texts_.messages_.CancelRequested();
    }

   private:
    Texts& texts_;
    std::size_t index_;
  };
  struct InFlight {
    std::string path;
    std::uint64_t size = 0;
    std::uint64_t read = 0;
  };
  // A job's own state: its word table, window and reports, and its measures.
  struct Job {
    Job(const RunSettings& settings, unsigned textThreads, unsigned walkThreads)
        : state(settings.lagSize, settings.lagText, settings.caseSensitive,
                settings.writeReports ? SeriesKept::InReports : SeriesKept::Not) {
      state.ReportsUnder(settings.reportsFolder);
      state.SetTextThreads(textThreads);
      if (settings.writeReports) state.SetGrowthStep(settings.growthStep);
      if (settings.measures) {
        MeasureSettings measureSettings = *settings.measures;
        measureSettings.walkThreads = std::max(measureSettings.walkThreads, walkThreads);
        measures.emplace(measureSettings);
        state.SetIdSink(&*measures);
      }
    }
    RunState state;
    std::optional<Measures> measures;
  };

  void WorkOn();
  FinishedText Read(Job& job, std::size_t index, QueuedText& queued);
  // Hands a finished text over and places what is due, if no other job is placing.
  void Finish(std::size_t index, FinishedText text);
  // Places one text: false when the run ends with it.
  bool Place(FinishedText& text);
  void Started(std::size_t index, const std::string& path, std::uint64_t size);
  void Progress(std::size_t index, std::uint64_t bytes);
  // Tells the messages about the text placed next, if it is under way.
  void ShowNext();  // with progressMutex_ held
  bool Stopped() const { return stopped_.load(std::memory_order_relaxed); }

  TextQueue& queue_;
  const std::size_t count_;  // the texts listed, as FileStarted tells it
  const InputMode mode_;
  const RunSettings& settings_;
  RunMessages& messages_;
  const std::size_t ahead_;  // how far beyond the texts placed a job may start one
  const unsigned textThreads_;
  const unsigned walkThreads_;

  std::mutex mutex_;
  std::condition_variable placedMore_;
  std::size_t next_ = 0;                 // the next text to read
  bool ended_ = false;                   // the queue has no more
  std::atomic<std::size_t> placed_ = 0;  // texts placed (read for progress without mutex_)
  bool placing_ = false;                 // a job is placing texts
  std::map<std::size_t, FinishedText> finished_;
  std::atomic<bool> stopped_ = false;
  RunOutcome outcome_ = RunOutcome::Done;
  std::optional<std::string> lateFailure_;  // with mutex_

  std::mutex progressMutex_;
  std::map<std::size_t, InFlight> inFlight_;
  std::size_t shown_ = SIZE_MAX;  // the text the messages last heard of
};

void Texts::Work() {
  try {
    WorkOn();
  } catch (...) {
    // Whatever failed outside a text (memory for the run's own bookkeeping) stops the run, and
    // is told unless a text's failure is.
    std::string failure = FailureText({});
    try {
      throw;
    } catch (const std::bad_alloc&) {
      failure = OutOfMemoryText({});
    } catch (...) {
    }
    const std::lock_guard lock(mutex_);
    if (!lateFailure_) lateFailure_ = std::move(failure);
    stopped_ = true;
    placedMore_.notify_all();
  }
}

void Texts::WorkOn() {
  std::optional<Job> job;
  for (;;) {
    std::size_t index = 0;
    QueuedText queued;
    {
      std::unique_lock lock(mutex_);
      placedMore_.wait(lock, [&] { return Stopped() || ended_ || next_ < placed_ + ahead_; });
      if (Stopped() || ended_) return;
      std::optional<QueuedText> next = queue_.Next();
      if (!next) {
        ended_ = true;
        placedMore_.notify_all();
        return;
      }
      index = next_++;
      queued = std::move(*next);
    }
    FinishedText text;
    text.name = queued.name;
    if (queued.failure) {
      text.failure = std::move(queued.failure);
    } else if (messages_.CancelRequested()) {
      text.cancelled = true;
    } else {
      try {
        if (!job) job.emplace(settings_, textThreads_, walkThreads_);
        text = Read(*job, index, queued);
      } catch (const RunCancelled&) {
        text.cancelled = true;
      } catch (const std::bad_alloc&) {
        text.failure = OutOfMemoryText(queued.name);
      } catch (const std::exception&) {
        text.failure = FailureText(queued.name);
      }
      if (text.cancelled || text.failure) job.reset();  // half a text is in it
    }
    Finish(index, std::move(text));
  }
}

FinishedText Texts::Read(Job& job, std::size_t index, QueuedText& queued) {
  JobMessages messages(*this, index);
  if (queued.characters) {
    StringText characters(*queued.characters, NulInString(mode_));
    job.state.BeginReports(queued.base, queued.states);
    CutText(characters, AnsiCodepage(), mode_, job.state, &messages, settings_.pieceBytes);
    queued.characters.reset();
  } else {
    InputFile input(queued.name);
    Started(index, queued.name, input.SizeWhenOpened());
    job.state.BeginReports(queued.base, queued.states);
    CutText(input, settings_.ansiCodepage, mode_, job.state, &messages, settings_.pieceBytes);
    input.CheckUnchanged();
  }
  if (job.measures) job.measures->TextEnded(&messages);
  FinishedText text;
  text.name = queued.name;  // kept for the failure message, should FinishText throw
  text.summary = job.state.FinishText(queued.base, text.reports, &messages);
  if (job.measures) text.summary.measures = job.measures->Values(text.summary);
  return text;
}

void Texts::Finish(std::size_t index, FinishedText text) {
  std::unique_lock lock(mutex_);
  finished_.emplace(index, std::move(text));
  if (placing_) return;  // the job placing will come to it
  placing_ = true;
  while (!Stopped()) {
    const auto due = finished_.find(placed_);
    if (due == finished_.end()) break;
    FinishedText next = std::move(due->second);
    finished_.erase(due);
    lock.unlock();
    const bool goOn = Place(next);
    next = {};  // whatever was not placed goes now, outside the lock
    lock.lock();
    if (!goOn) stopped_ = true;
    ++placed_;
    placedMore_.notify_all();
    const std::lock_guard progress(progressMutex_);
    inFlight_.erase(placed_ - 1);
    ShowNext();
  }
  placing_ = false;
  if (Stopped()) finished_.clear();  // their temporaries go with them
}

bool Texts::Place(FinishedText& text) {
  if (text.cancelled || messages_.CancelRequested()) {
    outcome_ = RunOutcome::Cancelled;
    return false;
  }
  if (!text.failure) {
    try {
      if (!text.reports.Empty()) text.reports.Place();
    } catch (const std::exception&) {
      text.failure = FailureText(text.name);
    }
  }
  if (text.failure) {
    outcome_ = RunOutcome::Failed;
    messages_.ShowError(*text.failure);
    return false;
  }
  messages_.TextFinished(text.name, text.summary);
  return true;
}

void Texts::Started(std::size_t index, const std::string& path, std::uint64_t size) {
  const std::lock_guard lock(progressMutex_);
  inFlight_[index] = {path, size, 0};
  ShowNext();
}

void Texts::Progress(std::size_t index, std::uint64_t bytes) {
  const std::lock_guard lock(progressMutex_);
  const auto text = inFlight_.find(index);
  if (text == inFlight_.end()) return;
  text->second.read = bytes;
  if (index == shown_) messages_.BytesRead(bytes);
}

void Texts::ShowNext() {
  const std::size_t next = placed_.load(std::memory_order_relaxed);
  const auto text = inFlight_.find(next);
  if (next == shown_ || text == inFlight_.end()) return;
  shown_ = next;
  messages_.FileStarted(text->second.path, next, count_, text->second.size);
  if (text->second.read > 0) messages_.BytesRead(text->second.read);
}

// How many finished texts may wait for their turn: each holds four descriptors.
std::size_t TextsAhead(unsigned jobs) {
  std::size_t ahead = kTextsAheadPerJob * jobs;
  if (const std::size_t room = platform::OpenFilesAllowed(); room != 0) {
    const std::size_t kept = 64 + std::size_t{20} * jobs;  // the run's own and each job's reading
    ahead = std::min(ahead, room > kept ? (room - kept) / 4 : 1);
  }
  return std::max<std::size_t>(ahead, 1);
}

// The listed files' sizes in all; a file that cannot be asked counts 0.
std::uint64_t TotalBytes(const std::vector<std::string>& fileList) {
  std::uint64_t total = 0;
  for (const std::string& path : fileList) {
    platform::FileStatus status;
    if (platform::Status(path, true, status) == 0 && status.kind == platform::FileKind::Regular) {
      total += status.size;
    }
  }
  return total;
}

// Address space a job takes besides its thread's stack, for a text of some megabytes: its word
// table, window, pieces and reports. The first job, with the program around it, takes more, and
// the jobs after it share a second heap.
constexpr std::uint64_t kJobBytes = std::uint64_t{24} << 20;
constexpr std::uint64_t kFirstJobBytes = std::uint64_t{64} << 20;
constexpr std::uint64_t kSecondHeapBytes = std::uint64_t{64} << 20;

// The jobs a run takes: as asked, but no more than there are texts (a listed file each, a line
// of at least 9 bytes in JSON Lines), and under an address-space limit no more than leave room
// for what one job needs, so that a run that fits in one job fits in many.
unsigned JobsFor(const RunSettings& settings, const std::vector<std::string>& fileList) {
  const std::uint64_t texts = settings.jsonLines
                                  ? std::max<std::uint64_t>(TotalBytes(fileList) / 9, 1)
                                  : std::max<std::uint64_t>(fileList.size(), 1);
  auto jobs = static_cast<unsigned>(
      std::clamp<std::uint64_t>(settings.jobs, 1, std::min<std::uint64_t>(texts, UINT_MAX)));
  const platform::AddressSpace space = platform::AddressSpaceNow();
  if (space.limit != 0 && jobs > 1) {
    platform::LimitHeapArenas(2);  // not one heap of 64 MB a thread
    const std::uint64_t left = space.limit > space.used ? space.limit - space.used : 0;
    const std::uint64_t shared = kFirstJobBytes + kSecondHeapBytes;
    const std::uint64_t more =
        left > shared ? (left - shared) / (platform::ThreadStackBytes() + kJobBytes) : 0;
    jobs = static_cast<unsigned>(std::min<std::uint64_t>(jobs, 1 + more));
  }
  return jobs;
}

// The cores a large text may take to be cut and counted in chunks (RunState::SetTextThreads):
// the cores asked for (and usable) that the jobs leave, from two on. None under an
// address-space limit, which the jobs are fitted to.
unsigned TextThreadsFor(const RunSettings& settings, unsigned jobs) {
  if (platform::AddressSpaceNow().limit != 0) return 0;
  const unsigned cores = std::min(std::max(settings.jobs, 1u), std::max(UsableCores(), 1u));
  const unsigned perText = cores / std::max(jobs, 1u);
  return perText >= 2 ? perText : 0;
}

// The threads the measures' walks of a long text may take: the cores asked for (and usable)
// that the jobs leave, at least the two that walk forward and backward at once. Two under an
// address-space limit, as each more takes a table of the words' last sightings.
unsigned WalkThreadsFor(const RunSettings& settings, unsigned jobs) {
  if (platform::AddressSpaceNow().limit != 0) return 2;
  const unsigned cores = std::min(std::max(settings.jobs, 1u), std::max(UsableCores(), 1u));
  return std::max(cores / std::max(jobs, 1u), 2u);
}

}  // namespace

std::uint64_t DistributionReportBytes(std::size_t texts, std::int32_t lagSize) {
  const auto lines = static_cast<std::uint64_t>(std::max(lagSize, 0)) + 1;
  return std::uint64_t{2} * 3 * lines * texts;
}

std::string ReportsReplacedNotice(const std::string& earlier, const std::string& later,
                                  const std::string& report) {
  return "The reports of \"" + earlier + "\" are replaced by those of \"" + later +
         "\", whose names are the same (\"" + report + "\").";
}

std::optional<std::string> LargeReportsNotice(std::size_t texts, std::int32_t lagSize) {
  const std::uint64_t bytes = DistributionReportBytes(texts, lagSize);
  if (bytes <= kLargeReportsBytes) return std::nullopt;
  char size[32];
  std::snprintf(size, sizeof size, "%.1f GB", static_cast<double>(bytes) / 1e9);
  return "The distribution reports will take " + std::string(size) + ": two for " +
         (texts == 1 ? std::string("the text")
                     : "each of the " + std::to_string(texts) + " texts") +
         ", of L + 1 = " + std::to_string(static_cast<std::uint64_t>(lagSize) + 1) + " lines each.";
}

std::string ReportBaseFor(const std::string& path, const RunSettings& settings) {
  return settings.reportsFolder.empty()
             ? ReportBase(path, settings.lagText)
             : ReportBaseUnder(settings.reportsFolder, path, settings.lagText);
}

RunOutcome ProcessingRun(std::vector<std::string>& fileList, const RunSettings& settings,
                         RunMessages& messages) {
  if (settings.lagSize < 1) {
    messages.ShowMessage(std::string(kLagRefusedMessage));
    return RunOutcome::LagRefused;
  }
  RunOutcome outcome = RunOutcome::Done;
  try {
    const bool jsonLines = settings.jsonLines.has_value();
    if (settings.shard.count > 1 && !jsonLines) {
      // The shard's files of the list without its empty lines; JSON Lines split their lines.
      std::erase(fileList, std::string());
      std::vector<std::string> shard;
      for (std::size_t i = settings.shard.index; i < fileList.size(); i += settings.shard.count) {
        shard.push_back(std::move(fileList[i]));
      }
      fileList = std::move(shard);
    }
    std::vector<FileIdentity> identities;
    if (const auto missing = CheckFileList(fileList, &identities)) {
      messages.ShowMessage(MissingFileMessage(*missing));
      return RunOutcome::MissingFile;
    }
    const auto mode = InputModeFromIndex(settings.modeIndex);
    if (!mode) {
      messages.ShowMessage(std::string(kDoneMessage));
      return RunOutcome::Done;
    }
    if (settings.writeReports && !settings.reportsFolder.empty()) {
      if (const auto unsafe = FindUnsafeReportNames(fileList, settings)) {
        messages.ShowMessage(UnsafeReportNameMessage(*unsafe));
        return RunOutcome::InputCollision;
      }
      if (const auto shared = FindSharedReports(fileList, identities, settings)) {
        messages.ShowMessage(*shared);
        return RunOutcome::InputCollision;
      }
    }
    std::vector<ReportNameStates> states;
    if (settings.writeReports && !jsonLines) {
      const auto reportBase = [&](const std::string& path) {
        return ReportBaseFor(path, settings);
      };
      if (const auto collision = FindReportCollision(fileList, identities, reportBase, &states,
                                                     settings.listFiles, settings.growthStep > 0)) {
        messages.ShowMessage(ReportCollisionMessage(*collision));
        return RunOutcome::InputCollision;
      }
      TellOfReportsReplacedInRun(fileList, identities, settings, messages);
      if (const auto notice = LargeReportsNotice(fileList.size(), settings.lagSize)) {
        if (!messages.GoOnWithLargeReports(*notice)) return RunOutcome::Cancelled;
      }
    } else {
      states.resize(fileList.size());
    }
    messages.RunStarted(fileList.size(), TotalBytes(fileList));
    FileQueue files(fileList, states, settings);
    std::optional<JsonLinesQueue> jsonLinesTexts;
    if (jsonLines) jsonLinesTexts.emplace(fileList, identities, settings, messages);
    TextQueue& queue = jsonLines ? static_cast<TextQueue&>(*jsonLinesTexts) : files;
    // Texts of JSON Lines are many: as many jobs as asked for, whatever the number of files.
    const unsigned jobs = JobsFor(settings, fileList);
    Texts texts(queue, fileList.size(), *mode, settings, messages, TextsAhead(jobs),
                TextThreadsFor(settings, jobs), WalkThreadsFor(settings, jobs));
    // This thread is a job too; a job whose thread cannot start is left out.
    std::vector<std::thread> threads;
    for (unsigned job = 1; job < jobs; ++job) {
      try {
        threads.emplace_back([&] { texts.Work(); });
      } catch (const std::system_error&) {
        break;
      }
    }
    texts.Work();
    for (std::thread& thread : threads) thread.join();
    outcome = texts.Outcome();
    if (texts.LateFailure() && outcome == RunOutcome::Done) {
      messages.ShowError(*texts.LateFailure());
      outcome = RunOutcome::Failed;
    }
  } catch (const std::exception&) {
    messages.ShowError(FailureText({}));
    return RunOutcome::Failed;
  }
  if (outcome == RunOutcome::Done) messages.ShowMessage(std::string(kDoneMessage));
  return outcome;
}

}  // namespace lexidrift
