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

#include "core/ProcessingRun.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "core/FileList.h"
#include "core/InputModes.h"
#include "core/Measures.h"
#include "core/RunErrors.h"
#include "core/RunState.h"
#include "core/TextCutter.h"

namespace lexidrift {

namespace {

// What reading a text came to, waiting for its turn to be placed.
struct FinishedText {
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
  Texts(const std::vector<std::string>& files, const std::vector<ReportNameStates>& states,
        InputMode mode, const RunSettings& settings, RunMessages& messages, std::size_t ahead)
      : files_(files),
        states_(states),
        mode_(mode),
        settings_(settings),
        messages_(messages),
        ahead_(ahead) {}

  // A job's work: texts read one after another until none is left or the run stops.
  void Work();
  RunOutcome Outcome() const { return outcome_; }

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
    std::uint64_t size = 0;
    std::uint64_t read = 0;
  };
  // A job's own state: its word table, window and reports, and its measures.
  struct Job {
    explicit Job(const RunSettings& settings)
        : state(settings.lagSize, settings.lagText, settings.caseSensitive,
                settings.writeReports ? SeriesKept::InReports : SeriesKept::Not) {
      state.CreateReportFolders(!settings.reportsFolder.empty());
      if (settings.measures) {
        measures.emplace(*settings.measures);
        state.SetIdSink(&*measures);
      }
    }
    RunState state;
    std::optional<Measures> measures;
  };

  FinishedText Read(Job& job, std::size_t index);
  // Hands a finished text over and places what is due, if no other job is placing.
  void Finish(std::size_t index, FinishedText text);
  // Places one text: false when the run ends with it.
  bool Place(std::size_t index, FinishedText& text);
  void Started(std::size_t index, std::uint64_t size);
  void Progress(std::size_t index, std::uint64_t bytes);
  // Tells the messages about the text placed next, if it is under way.
  void ShowNext();  // with progressMutex_ held
  bool Stopped() const { return stopped_.load(std::memory_order_relaxed); }

  const std::vector<std::string>& files_;
  const std::vector<ReportNameStates>& states_;
  const InputMode mode_;
  const RunSettings& settings_;
  RunMessages& messages_;
  const std::size_t ahead_;  // how far beyond the texts placed a job may start one

  std::mutex mutex_;
  std::condition_variable placedMore_;
  std::size_t next_ = 0;                 // the next text to read
  std::atomic<std::size_t> placed_ = 0;  // texts placed (read for progress without mutex_)
  bool placing_ = false;                 // a job is placing texts
  std::map<std::size_t, FinishedText> finished_;
  std::atomic<bool> stopped_ = false;
  RunOutcome outcome_ = RunOutcome::Done;

  std::mutex progressMutex_;
  std::map<std::size_t, InFlight> inFlight_;
  std::size_t shown_ = SIZE_MAX;  // the text the messages last heard of
};

void Texts::Work() {
  std::optional<Job> job;
  for (;;) {
    std::size_t index = 0;
    {
      std::unique_lock lock(mutex_);
      placedMore_.wait(lock, [&] { return Stopped() || next_ < placed_ + ahead_; });
      if (Stopped() || next_ == files_.size()) return;
      index = next_++;
    }
    FinishedText text;
    if (messages_.CancelRequested()) {
      text.cancelled = true;
    } else {
      try {
        if (!job) job.emplace(settings_);
        text = Read(*job, index);
      } catch (const RunCancelled&) {
        text.cancelled = true;
      } catch (const std::exception&) {
        text.failure = FailureText(files_[index]);
      }
      if (text.cancelled || text.failure) job.reset();  // half a text is in it
    }
    Finish(index, std::move(text));
  }
}

FinishedText Texts::Read(Job& job, std::size_t index) {
  const std::string& path = files_[index];
  const std::string base = ReportBaseFor(path, settings_);
  JobMessages messages(*this, index);
  {
    InputFile input(path);
    Started(index, input.SizeWhenOpened());
    job.state.BeginReports(base, &states_[index]);
    CutText(input, settings_.ansiCodepage, mode_, job.state, &messages, settings_.pieceBytes);
    input.CheckUnchanged();
  }
  if (job.measures) job.measures->TextEnded();
  FinishedText text;
  text.summary = job.state.FinishText(base, text.reports, &messages);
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
    const bool goOn = Place(placed_, next);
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

bool Texts::Place(std::size_t index, FinishedText& text) {
  if (text.cancelled || messages_.CancelRequested()) {
    outcome_ = RunOutcome::Cancelled;
    return false;
  }
  if (!text.failure) {
    try {
      if (!text.reports.Empty()) text.reports.Place();
    } catch (const std::exception&) {
      text.failure = FailureText(files_[index]);
    }
  }
  if (text.failure) {
    outcome_ = RunOutcome::Failed;
    messages_.ShowError(*text.failure);
    return false;
  }
  messages_.TextFinished(files_[index], text.summary);
  return true;
}

void Texts::Started(std::size_t index, std::uint64_t size) {
  const std::lock_guard lock(progressMutex_);
  inFlight_[index] = {size, 0};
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
  messages_.FileStarted(files_[next], next, files_.size(), text->second.size);
  if (text->second.read > 0) messages_.BytesRead(text->second.read);
}

// How many finished texts may wait for their turn: each holds four descriptors.
std::size_t TextsAhead(unsigned jobs) {
  std::size_t ahead = kTextsAheadPerJob * jobs;
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    const auto room = static_cast<std::size_t>(files.rlim_cur);
    ahead = std::min(ahead, room > 64 + 20 * jobs ? (room - 64 - 20 * jobs) / 4 : 1);
  }
  return std::max<std::size_t>(ahead, 1);
}

// The listed files' sizes in all; a file that cannot be asked counts 0.
std::uint64_t TotalBytes(const std::vector<std::string>& fileList) {
  std::uint64_t total = 0;
  for (const std::string& path : fileList) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error) total += size;
  }
  return total;
}

}  // namespace

std::uint64_t DistributionReportBytes(std::size_t texts, std::int32_t lagSize) {
  const auto lines = static_cast<std::uint64_t>(std::max(lagSize, 0)) + 1;
  return std::uint64_t{2} * 3 * lines * texts;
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

unsigned OnlineCores() {
  const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
  return cores > 0 ? static_cast<unsigned>(cores) : 1;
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
    std::vector<ReportNameStates> states;
    if (settings.writeReports) {
      const auto reportBase = [&](const std::string& path) {
        return ReportBaseFor(path, settings);
      };
      if (const auto collision = FindReportCollision(fileList, identities, reportBase, &states)) {
        messages.ShowMessage(ReportCollisionMessage(*collision));
        return RunOutcome::InputCollision;
      }
    } else {
      states.resize(fileList.size());
    }
    if (settings.writeReports) {
      if (const auto notice = LargeReportsNotice(fileList.size(), settings.lagSize)) {
        if (!messages.GoOnWithLargeReports(*notice)) return RunOutcome::Cancelled;
      }
    }
    messages.RunStarted(fileList.size(), TotalBytes(fileList));
    const unsigned jobs = std::clamp<unsigned>(
        settings.jobs, 1, static_cast<unsigned>(std::max<std::size_t>(fileList.size(), 1)));
    Texts texts(fileList, states, *mode, settings, messages, TextsAhead(jobs));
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
  } catch (const std::exception&) {
    messages.ShowError(FailureText({}));
    return RunOutcome::Failed;
  }
  if (outcome == RunOutcome::Done) messages.ShowMessage(std::string(kDoneMessage));
  return outcome;
}

}  // namespace lexidrift
