#include "core/TextReports.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/NamedTemporaries.h"
#include "core/ReportFile.h"
#include "core/ReportNameSafety.h"
#include "lexidrift/ReportNames.h"
#include "lexidrift/RunErrors.h"

namespace lexidrift {

namespace {

// What a report's lines go through: ReportFile, or ReportBytes.
template <typename Sink>
void PutLabelLine(Sink& sink, std::string_view label, std::uint64_t value) {
  char* at = sink.Room(label.size() + 1 + ReportFile::kMaxLineBytes);
  std::memcpy(at, label.data(), label.size());
  at += label.size();
  *at++ = '\t';
  sink.Filled(ReportFile::PutNumberLine(at, value));
}

// Lines of a distribution written between two questions whether the run is cancelled: a few
// milliseconds' worth, so that a huge lag size's billions of lines stop at once.
constexpr std::uint64_t kLinesBetweenCancelChecks = std::uint64_t{1} << 20;

// A distribution report: three summary lines, then its counts from 0 to L, those above the
// highest count seen streamed out as zeros. With `messages`, throws RunCancelled as soon as the
// run is cancelled.
template <typename Sink>
void WriteDistribution(Sink& sink, const Distribution& dist, RunMessages* messages = nullptr) {
  std::uint64_t sinceCheck = 0;
  const auto written = [&](std::uint64_t lines) {
    sinceCheck += lines;
    if (messages == nullptr || sinceCheck < kLinesBetweenCancelChecks) return;
    sinceCheck = 0;
    if (messages->CancelRequested()) throw RunCancelled{};
  };
  const auto lag = static_cast<std::uint64_t>(dist.lagSize);
  PutLabelLine(sink, kTrialsLabel, dist.tokenTotal / lag);
  PutLabelLine(sink, dist.tokensLabel, dist.tokenTotal);
  PutLabelLine(sink, dist.sumLabel, dist.sum);
  constexpr std::size_t kStretch = 1024;
  for (std::size_t i = 0; i < dist.counts.size(); i += kStretch) {
    const std::size_t end = std::min(dist.counts.size(), i + kStretch);
    char* at = sink.Room(kStretch * ReportFile::kMaxLineBytes);
    for (std::size_t k = i; k < end; ++k) at = ReportFile::PutNumberLine(at, dist.counts[k]);
    sink.Filled(at);
    written(end - i);
  }
  // A huge lag size asks for billions of these: whole runs of lines at a time.
  static constexpr std::string_view kZeroLine = "0\r\n";
  static const std::string kZeros = [] {
    std::string zeros;
    for (int i = 0; i < 16384; ++i) zeros += kZeroLine;
    return zeros;
  }();
  for (std::uint64_t left = lag + 1 - std::min<std::uint64_t>(dist.counts.size(), lag + 1);
       left > 0;) {
    const auto lines = static_cast<std::size_t>(std::min<std::uint64_t>(left, 16384));
    char* at = sink.Room(lines * kZeroLine.size());
    std::memcpy(at, kZeros.data(), lines * kZeroLine.size());
    sink.Filled(at + lines * kZeroLine.size());
    left -= lines;
    written(lines);
  }
}

// Removes from the folder `path` (open as `folder`) the hidden names of moments that processes
// of this host left when SIGKILL ended them, once a run: a later run meets them there.
void RemoveStaleMoments(const std::string& path, platform::Handle folder) {
  static std::mutex mutex;
  static std::set<std::string> looked;
  {
    const std::lock_guard lock(mutex);
    if (!looked.insert(path).second) return;
  }
  std::vector<std::string> names;
  if (platform::NamesInFolder(path, names) != 0) return;
  const std::string& prefix = HiddenNamePrefix();
  for (const std::string& name : names) {
    if (!name.starts_with(prefix)) continue;
    // PID-N, both in decimal digits, and nothing else.
    const std::string_view rest = std::string_view(name).substr(prefix.size());
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size() ||
        rest.find_first_not_of("0123456789-") != std::string_view::npos ||
        rest.find('-', dash + 1) != std::string_view::npos) {
      continue;
    }
    std::uint64_t pid = 0;
    for (const char c : rest.substr(0, dash)) pid = pid * 10 + static_cast<std::uint64_t>(c - '0');
    if (pid != platform::ProcessId() && !platform::ProcessRuns(pid)) {
      platform::RemoveIn(folder, name.c_str());
    }
  }
}

// An unnamed new file in `folder` for reading and writing, created as a report would be (mode
// 0666 less the umask); none, with `error` set, where the system cannot.
platform::Handle CreateUnnamed(platform::Handle folder, int& error) {
  return platform::CreateUnnamedIn(folder, error);
}

// Where a file system has no files without a name (NFS, SMB, sshfs and other FUSE mounts, vfat),
// one that has a name for a moment: made under a fresh hidden name in the folder `folder` (its
// path with its separator), noted for the signals meanwhile, and removed at once. kNoHandle with
// `error` set if none can be made.
platform::Handle CreateUnlinked(const std::string& folder, int& error) {
  static std::atomic<std::uint64_t> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = folder + ".lexidrift-" + std::to_string(platform::ProcessId()) + "-u" +
                             std::to_string(counter.fetch_add(1));
    if (!BeginNaming()) {
      error = EINTR;
      return platform::kNoHandle;
    }
    const int slot = NoteTemporary(path);
    const platform::Handle file = platform::Open(
        path, platform::kRead | platform::kWrite | platform::kCreate | platform::kExclusive, error);
    if (file != platform::kNoHandle) platform::RemoveFile(path);
    ForgetTemporary(slot);
    EndNaming();
    if (file != platform::kNoHandle || error != EEXIST) return file;
  }
  return platform::kNoHandle;
}

// True for the errors of a file system that makes no file without a name.
bool NoUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// The system's temp folder, opened once; none, with `error` set, if it cannot be opened.
platform::Handle SystemTempFolder(int& error) {
  static int openError = 0;
  static const platform::Handle folder = [] {
    std::string path = platform::TempFolder();
    if (path.size() > 1) path.pop_back();  // its separator
    return platform::OpenFolder(path, openError);
  }();
  if (folder == platform::kNoHandle) error = openError;
  return folder;
}

// True if the regular file named in `state` may be replaced as a report would be rewritten: its
// owner may write it, or the system says this process may.
bool MayReplace(const ReportNameState& state, platform::Handle folder, const char* name) {
  const std::uint32_t user = platform::EffectiveUser();
  if (user == 0 || (state.owner == user && (state.mode & 0200) != 0)) return true;
  return platform::MayWriteIn(folder, name) == 0;
}

}  // namespace

ReportFolder::ReportFolder(std::string path) : path_(std::move(path)) {
  handle_ = platform::OpenFolder(path_, error_);
  if (handle_ != platform::kNoHandle) RemoveStaleMoments(path_, handle_);
}

ReportFolder::ReportFolder(std::string path, std::string_view reportsFolder)
    : path_(std::move(path)) {
  std::optional<UnsafeReportName> unsafe;
  handle_ = OpenReportFolder(reportsFolder, path_, unsafe, error_, making_);
  if (unsafe) throw RunError(UnsafeReportNameMessage(*unsafe));
  if (handle_ != platform::kNoHandle) RemoveStaleMoments(path_, handle_);
}

ReportFolder::~ReportFolder() { platform::Close(handle_); }

std::shared_ptr<const ReportFolder> ReportFolders::Get(std::string_view path,
                                                       std::string_view reportsFolder) {
  const auto found = std::find_if(kept_.rbegin(), kept_.rend(),
                                  [&](const auto& folder) { return folder->path() == path; });
  if (found != kept_.rend()) {
    std::shared_ptr<const ReportFolder> folder = *found;
    if (found != kept_.rbegin()) {
      kept_.erase(std::next(found).base());
      kept_.push_back(folder);
    }
    return folder;
  }
  auto folder = reportsFolder.empty()
                    ? std::make_shared<const ReportFolder>(std::string(path))
                    : std::make_shared<const ReportFolder>(std::string(path), reportsFolder);
  if (folder->handle() == platform::kNoHandle)
    return folder;  // tried again next time: it may be made meanwhile
  if (kept_.size() == kKept) kept_.erase(kept_.begin());
  kept_.push_back(folder);
  return folder;
}

ReportNameState StateOfName(platform::Handle folder, const char* name, platform::FileStatus* info) {
  platform::FileStatus own;
  if (info == nullptr) info = &own;
  if (const int error = platform::StatusIn(folder, name, false, *info)) {
    return {error == ENOENT ? ReportNameState::Kind::Absent : ReportNameState::Kind::Other};
  }
  if (info->kind != platform::FileKind::Regular) return {ReportNameState::Kind::Other};
  return {ReportNameState::Kind::Regular, info->mode, info->owner};
}

// Writes one buffer at a time into a file, on a thread of its own.
class ReportBytes::Writer {
 public:
  Writer() : thread_([this] { Work(); }) {}
  ~Writer() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Starts writing `size` bytes at `bytes` into `fd`; nothing may be being written.
  void Start(platform::Handle fd, const char* bytes, std::size_t size) {
    {
      const std::lock_guard lock(mutex_);
      fd_ = fd;
      bytes_ = bytes;
      size_ = size;
      busy_ = true;
    }
    changed_.notify_all();
  }
  // Waits until the bytes are written; 0, or the errno of the write that failed.
  int Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    return std::exchange(error_, 0);
  }

 private:
  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return busy_ || stop_; });
      if (!busy_) return;
      lock.unlock();
      const int error = platform::WriteAll(fd_, bytes_, size_);
      lock.lock();
      error_ = error;
      busy_ = false;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  platform::Handle fd_ = platform::kNoHandle;
  const char* bytes_ = nullptr;
  std::size_t size_ = 0;
  bool busy_ = false;
  bool stop_ = false;
  int error_ = 0;
  std::thread thread_;  // last: it starts once the rest is there
};

ReportBytes::ReportBytes() = default;

ReportBytes::~ReportBytes() { Clear(); }

void ReportBytes::Settle() {
  if (written_) return;
  const int error = writer_->Wait();
  written_ = true;
  if (error != 0 && writeError_ == 0) writeError_ = error;
}

int ReportBytes::WriteError() {
  Settle();
  return writeError_;
}

void ReportBytes::Begin(platform::Handle folder) {
  Clear();
  folder_ = folder;
}

void ReportBytes::Spill() {
  const std::size_t size = std::exchange(used_, 0);
  Settle();
  if (writeError_ != 0) return;
  if (fd_ == platform::kNoHandle) {
    int error = 0;
    if (folder_ != platform::kNoHandle) fd_ = CreateUnnamed(folder_, error);
    fdInFolder_ = fd_ != platform::kNoHandle;
    if (fd_ == platform::kNoHandle) {
      const platform::Handle temp = SystemTempFolder(error);
      if (temp != platform::kNoHandle) fd_ = CreateUnnamed(temp, error);
      // No file without a name there either: one named for a moment, as reports are made there.
      if (temp != platform::kNoHandle && fd_ == platform::kNoHandle && NoUnnamedFiles(error)) {
        fd_ = CreateUnlinked(platform::TempFolder(), error);
      }
    }
    if (fd_ == platform::kNoHandle) {
      writeError_ = error;
      return;
    }
  }
  if (!writer_) {
    // Where no thread or second buffer can be had, the bytes are written here and now.
    try {
      writing_ = std::make_unique_for_overwrite<char[]>(kMemoryBytes);
      writer_ = std::make_unique<Writer>();
    } catch (const std::exception&) {
      writing_.reset();
      writeError_ = platform::WriteAll(fd_, memory_.get(), size);
      return;
    }
  }
  std::swap(memory_, writing_);
  writer_->Start(fd_, writing_.get(), size);
  written_ = false;
}

platform::Handle ReportBytes::ReleaseTemporary() {
  Settle();
  return std::exchange(fd_, platform::kNoHandle);
}

void ReportBytes::Clear() {
  Settle();
  platform::Close(std::exchange(fd_, platform::kNoHandle));
  fdInFolder_ = false;
  used_ = 0;
  writeError_ = 0;
}

ReadyReports::ReadyReports(ReadyReports&& other) noexcept
    : folder_(std::move(other.folder_)),
      folderError_(other.folderError_),
      underReportsFolder_(other.underReportsFolder_),
      reports_(std::move(other.reports_)) {
  for (Report& report : other.reports_) report.fd = platform::kNoHandle;
}

ReadyReports& ReadyReports::operator=(ReadyReports&& other) noexcept {
  if (this != &other) {
    Close();
    folder_ = std::move(other.folder_);
    folderError_ = other.folderError_;
    underReportsFolder_ = other.underReportsFolder_;
    reports_ = std::move(other.reports_);
    for (Report& report : other.reports_) report.fd = platform::kNoHandle;
  }
  return *this;
}

ReadyReports::~ReadyReports() { Close(); }

void ReadyReports::Close() {
  for (Report& report : reports_) platform::Close(std::exchange(report.fd, platform::kNoHandle));
}

void ReadyReports::Place() {
  if (folderError_ != 0) {
    std::string folder = folder_->path();
    if (folder.size() > 1) folder.pop_back();  // its slash
    std::string message = "Cannot create folder \"" + folder + "\". ";
    message += std::generic_category().message(folderError_);
    throw RunError(message);
  }
  for (Report& report : reports_) {
    if (report.path.empty()) continue;  // no growth curve
    if (report.writeError != 0) {
      // Lines that could not be kept (no room, no temp folder) fail the report, but whatever
      // stops it being created (a folder the user cannot write) is the reason given first.
      const ReportFile creatable = CarefulFile(report);
      throw RunError(FileErrorMessage("write", report.path, report.writeError));
    }
    if (report.careful) {
      PlaceCarefully(report);
    } else {
      PlaceFast(report);
    }
    platform::Close(std::exchange(report.fd, platform::kNoHandle));
  }
  folder_.reset();
}

void ReadyReports::PlaceFast(Report& report) {
  const platform::Handle folder = folder_->handle();
  const char* const name = report.path.c_str() + folder_->path().size();
  if (report.state.kind == ReportNameState::Kind::Absent) {
    const int error = platform::NameIn(report.fd, folder, name);
    if (error == 0) return;
    if (error != EEXIST) return PlaceCarefully(report);
    report.state = StateOfName(folder, name);  // made meanwhile: replaced as it is now
    if (report.state.kind != ReportNameState::Kind::Regular) return PlaceCarefully(report);
  }
  if (!MayReplace(report.state, folder, name)) return PlaceCarefully(report);
  const auto mode = static_cast<int>(report.state.mode & 07777);
  if (mode != platform::CreatedMode()) platform::SetMode(report.fd, mode);  // kept as it was
  // Named beside the report for the moment of the rename, the name noted for the signals.
  static std::atomic<std::uint64_t> counter{0};
  const std::string hidden = HiddenName(counter.fetch_add(1));
  if (!BeginNaming()) throw RunError(FileErrorMessage("create", report.path, EINTR));
  const int slot = NoteTemporary(folder_->path() + hidden);
  if (platform::NameIn(report.fd, folder, hidden.c_str()) == 0) {
    if (platform::RenameIn(folder, hidden.c_str(), name) == 0) {
      ForgetTemporary(slot);
      EndNaming();
      return;
    }
    platform::RemoveIn(folder, hidden.c_str());
  }
  ForgetTemporary(slot);
  EndNaming();
  PlaceCarefully(report);  // a sticky folder, a mount point: ReportFile knows what to do
}

ReportFile ReadyReports::CarefulFile(const Report& report) const {
  // Under the reports folder no link is followed: the report is opened within its folder, held
  // open since it was opened the safe way.
  if (!underReportsFolder_) return ReportFile(report.path);
  return ReportFile(report.path, ReportFile::Links::Refused, folder_->handle(), folder_->error());
}

void ReadyReports::PlaceCarefully(Report& report) {
  ReportFile file = CarefulFile(report);
  if (report.distribution) {
    WriteDistribution(file, *report.distribution);
  } else {
    if (report.fd != platform::kNoHandle) {
      char buffer[1 << 16];
      for (std::uint64_t offset = 0;;) {
        int error = 0;
        const std::ptrdiff_t got =
            platform::ReadAt(report.fd, buffer, sizeof buffer, offset, error);
        if (got < 0) throw RunError(FileErrorMessage("write", report.path, error));
        if (got == 0) break;
        file.Append({buffer, static_cast<std::size_t>(got)});
        offset += got;
      }
    }
    file.Append(report.memory);
  }
  file.Commit();
}

void TextReports::Locate(const std::string& base, const ReportNameStates* states) {
  const std::size_t slash = platform::LastSeparator(base);
  const std::size_t folderSize = slash == std::string::npos ? 0 : slash + 1;
  const std::string_view folderPath = std::string_view(base).substr(0, folderSize);
  // Under the reports folder each folder is opened within the one above it, never through a
  // link, and made where missing: a link planted since the list check, or at any moment, is no
  // way out. A folder held open is the one opened, whatever its name leads to now.
  folder_ = folders_.Get(folderPath, reportsFolder_);
  folderError_ = folder_->making() ? folder_->error() : 0;
  base_ = base;
  const platform::Handle folder = folder_->handle();
  for (std::size_t i = 0; i < kReports.size(); ++i) {
    states_[i] = states != nullptr ? (*states)[i] : ReportNameState{};
    if (folder != platform::kNoHandle && states_[i].kind == ReportNameState::Kind::Unknown) {
      const std::string name =
          ReportName(std::string_view(base).substr(folderSize), kReports[i].kind);
      states_[i] = StateOfName(folder, name.c_str());
    }
  }
  growthState_ = {};
  if (writeGrowth_ && folder != platform::kNoHandle) {
    const std::string name =
        ReportName(std::string_view(base).substr(folderSize), ReportKind::Growth);
    growthState_ = StateOfName(folder, name.c_str());
  }
}

void TextReports::Begin(const std::string& base, const ReportNameStates* states) {
  Locate(base, states);
  // A series goes into a temporary beside its report only where it is to be renamed onto it.
  const platform::Handle folder = folder_->handle();
  for (std::size_t i = 0; i < series_.size(); ++i) {
    const bool fast =
        folder != platform::kNoHandle && states_[2 + i].kind != ReportNameState::Kind::Other;
    series_[i].Begin(fast ? folder : platform::kNoHandle);
  }
  if (writeGrowth_) {
    const bool fast =
        folder != platform::kNoHandle && growthState_.kind != ReportNameState::Kind::Other;
    growth_->Begin(fast ? folder : platform::kNoHandle);
  }
}

ReadyReports TextReports::Ready(const std::string& base, Distribution types, Distribution hapaxes,
                                RunMessages* messages) {
  // Series of a text never begun waited in memory or in the system's temp folder.
  if (!Begun() || base != base_) Locate(base, nullptr);
  ReadyReports ready;
  ready.folder_ = std::move(folder_);
  ready.folderError_ = folderError_;
  ready.underReportsFolder_ = !reportsFolder_.empty();
  const platform::Handle folder = ready.folder_->handle();
  Distribution* dists[] = {&types, &hapaxes};
  for (std::size_t i = 0; i < kReports.size() + (writeGrowth_ ? 1 : 0); ++i) {
    ReadyReports::Report& report = ready.reports_[i];
    const bool growth = i == kReports.size();
    report.path = ReportName(base, growth ? ReportKind::Growth : kReports[i].kind);
    report.state = growth ? growthState_ : states_[i];
    report.careful =
        folder == platform::kNoHandle || report.state.kind == ReportNameState::Kind::Other;
    const bool distribution = i < 2;
    if (distribution && !report.careful) {
      scratch_.Begin(folder);
      try {
        WriteDistribution(scratch_, *dists[i], messages);
      } catch (const RunCancelled&) {
        scratch_.Clear();
        throw;
      }
    }
    ReportBytes& bytes = distribution ? scratch_ : growth ? *growth_ : series_[i - 2];
    if (!(distribution && report.careful)) {
      report.writeError = bytes.WriteError();
      report.fd = bytes.ReleaseTemporary();
      if (report.fd != platform::kNoHandle && !bytes.TemporaryInFolder()) report.careful = true;
      if (!report.careful && report.fd == platform::kNoHandle && report.writeError == 0) {
        int error = 0;
        report.fd = CreateUnnamed(folder, error);
        // No temporary beside it: written in place instead.
        report.careful = report.fd == platform::kNoHandle;
      }
    }
    if (report.careful && distribution) {
      // Written at its moment from its counts, streamed into whatever is at its name.
      platform::Close(std::exchange(report.fd, platform::kNoHandle));
      report.writeError = 0;
      report.distribution = std::make_unique<Distribution>(std::move(*dists[i]));
    } else if (report.careful) {
      report.memory = bytes.Memory();
    } else if (report.writeError == 0) {
      report.writeError =
          platform::WriteAll(report.fd, bytes.Memory().data(), bytes.Memory().size());
    }
    bytes.Clear();
  }
  return ready;
}

}  // namespace lexidrift
