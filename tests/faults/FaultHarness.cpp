/*
 * Runs one test request through either of two routes, a direct call to ProcessingRun or the batch
 * command as a child process, and reduces both to the same RunResult, so that one test body can
 * check both. Run writes the list file if one is asked for, hands the request to the runner the
 * test parameter picks, then compares the inputs recorded by WriteInput with the disk and looks
 * for leftover temporaries. A request's hooks fire in the middle of the run: in process from the
 * recorder's callbacks, for the child while it is stopped by a signal or blocked on a full pipe.
 */
#include "tests/faults/FaultHarness.h"

#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <string_view>
#include <thread>
#include <utility>

#include "core/InputFile.h"
#include "lexidrift/ExitStatus.h"
#include "lexidrift/LagSize.h"
#include "lexidrift/ProcessingRun.h"
#include "lexidrift/ReportNames.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/Reports.h"
#include "tests/support/RunProgram.h"

#if defined(__SANITIZE_ADDRESS__)
#define LEXIDRIFT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Tested in an #if of its own, because a preprocessor without __has_feature could not parse the
// call even behind a defined() check on the same line.
#define LEXIDRIFT_ASAN 1
#endif
#endif

namespace lexidrift::faults {

namespace {

using Clock = std::chrono::steady_clock;
// Bounds each wait on a child and is also the child's own timeout, so a stuck run ends as a failed
// test.
constexpr auto kHangLimit = std::chrono::minutes(10);

// The user, environment and limits of a request are not applied here, since they would change the
// test process itself.
RunResult RunInProcess(const RunRequest& request) {
  RunSettings settings;
  settings.modeIndex = request.mode;
  settings.lagText = request.lagText;
  settings.lagSize = ReadLagSize(request.lagText);
  if (!request.ansiCodepage.empty()) {
    settings.ansiCodepage = AnsiCodepage::Find(request.ansiCodepage).value();
  }
  if (request.jsonLinesText) {
    settings.jsonLines = JsonLinesKeys{*request.jsonLinesText, request.jsonLinesId};
  }
  settings.reportsFolder = request.reportsFolder;
  if (request.jobs != 0) settings.jobs = request.jobs;
  EXPECT_TRUE(request.options.empty()) << "options are the batch command's";
  if (!request.listFile.empty()) settings.listFiles = {request.listFile};
  std::vector<std::string> fileList = request.fileList;
  // Hears how much of each text is read, for whileReading.
  class Recorder : public test::RecordingMessages {
   public:
    void BytesRead(std::uint64_t bytes) override {
      // The exchange empties the hook before calling it, so later progress reports cannot run it
      // again. The request keeps its own copy.
      if (bytes > kPieceBytes && whileReading) std::exchange(whileReading, nullptr)();
    }
    std::function<void()> whileReading;
  } recorder;
  recorder.whileReading = request.whileReading;
  bool firstText = true;
  recorder.afterText = [&](const std::string&) {
    // The flag is cleared before the hook is tested, so only the first text can set it off.
    if (std::exchange(firstText, false) && request.afterFirstText) request.afterFirstText();
  };
  const RunOutcome outcome = ProcessingRun(fileList, settings, recorder);

  RunResult result;
  result.exitStatus = ExitStatusOf(outcome);
  EXPECT_EQ(recorder.shown.size(), 1u) << "a run shows one message";
  for (const std::string& shown : recorder.shown) {
    // Cuts at the first ": " only, so colons within the text stay: "message: Done!" is cut at 7 +
    // 2 and gives "Done!".
    result.message = shown.substr(shown.find(": ") + 2);  // without "message: " or "error: "
    result.saidDone |= shown == "message: Done!";
  }
  return result;
}

// The bytes the process `pid` has read so far, or -1 once it has ended.
long long BytesReadBy(pid_t pid) {
  // If the file cannot be opened the loop below never runs, which gives -1. The rchar field counts
  // what all read calls returned, not just those on the texts.
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string field;
  long long value = -1;
  while (io >> field >> value) {
    if (field == "rchar:") return value;
  }
  return -1;
}

// Stops the process `pid` once it has read more than `bytes`, runs `body` and lets it go on.
void WhileStoppedAfterReading(pid_t pid, long long bytes, const std::function<void()>& body) {
  // One deadline serves both loops below, the wait for the bytes and the wait for the stop.
  const auto deadline = Clock::now() + kHangLimit;
  long long read = 0;
  while ((read = BytesReadBy(pid)) >= 0 && read <= bytes && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_GE(read, 0) << "the batch command ended before it had read " << bytes << " bytes";
  ::kill(pid, SIGSTOP);
  // Stopped once its state says so ("T"), or ended ("Z").
  for (; Clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
    // SIGSTOP takes effect some time after kill returns, so the state is polled; otherwise the
    // body could change a file while the child still reads it.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The program name stands in parentheses and may itself hold spaces or ")", so the state is
    // found from the last one: in "7 (a b) T 1" that is at 6 and the state at 8.
    const std::size_t end = line.rfind(')');
    if (end == std::string::npos || line.size() < end + 3 || line[end + 2] == 'T' ||
        line[end + 2] == 'Z') {
      break;
    }
  }
  body();
  ::kill(pid, SIGCONT);
}

// Builds the whole command line with the program first, then puts any wrappers in front of it, and
// only at the end splits off the program to start.
RunResult RunBatch(const RunRequest& request, const std::filesystem::path& folder) {
  std::vector<std::string> args = {LEXIDRIFT_BATCH, "--mode", std::to_string(request.mode), "--lag",
                                   request.lagText};
  if (!request.ansiCodepage.empty())
    args.insert(args.end(), {"--ansi-codepage", request.ansiCodepage});
  if (request.jsonLinesText) args.insert(args.end(), {"--jsonl-text", *request.jsonLinesText});
  if (request.jsonLinesId) args.insert(args.end(), {"--jsonl-id", *request.jsonLinesId});
  if (!request.reportsFolder.empty()) args.insert(args.end(), {"--reports", request.reportsFolder});
  if (request.jobs != 0) args.insert(args.end(), {"--jobs", std::to_string(request.jobs)});
  args.insert(args.end(), request.options.begin(), request.options.end());
  std::string firstReport;
  if (request.afterFirstText) {
    // The first file is listed several times under a long path, with --summary: the lines
    // printed for it outgrow a one-page pipe and the stream's buffer (a page for a pipe), so the
    // child waits in them, checked and with the first reports written, until the file system has
    // changed and the test reads on.
    EXPECT_FALSE(request.fileList.empty());
    const std::filesystem::path first = request.fileList.front();
    std::string padded = first.parent_path().string() + "/";
    // Each "./" leaves the path leading to the same file. 1500 of them add 3000 characters, which
    // keeps a path of moderate length under Linux's limit of 4096.
    for (int i = 0; i < 1500; ++i) padded += "./";
    padded += first.filename().string();
    std::string list;
    for (int i = 0; i < 32; ++i) list += padded + "\n";
    // Starts at 1 because the first file is already in the list, 32 times.
    for (std::size_t i = 1; i < request.fileList.size(); ++i) list += request.fileList[i] + "\n";
    const std::string listPath = (folder / "list of files").string();
    std::ofstream(listPath, std::ios::binary) << list;
    // One job, so that no text after them is read while the output waits.
    args.insert(args.end(), {"--jobs", "1", "--summary", "--list", listPath});
    // Built from the unpadded path, which names the same file on disk. The hook waits for this
    // report to appear, so it must not exist before the run.
    firstReport = ReportPath(first.string(), request.lagText, ReportSuffixes().front());
  } else if (!request.listFile.empty()) {
    args.insert(args.end(), {"--list", request.listFile});
  } else {
    args.push_back("--");
    args.insert(args.end(), request.fileList.begin(), request.fileList.end());
  }
  test::ProgramOptions options;
  options.timeout = std::chrono::duration_cast<std::chrono::seconds>(kHangLimit);
  if (!UnderAddressSanitizer()) {
    if (request.addressSpaceLimit != 0) {
      options.limits.emplace_back(RLIMIT_AS, request.addressSpaceLimit);
    }
    if (request.stackLimit != 0) options.limits.emplace_back(RLIMIT_STACK, request.stackLimit);
  }
  if (request.whileReading) {
    options.whileRunning = [&](pid_t pid) {
      WhileStoppedAfterReading(pid, static_cast<long long>(kPieceBytes), request.whileReading);
    };
  }
  if (request.afterFirstText) {
    options.outputPipeBytes = 4096;
    // Replaces a whileRunning set for whileReading above, so a child's request should carry one of
    // the two hooks.
    options.whileRunning = [&](pid_t) {
      const auto deadline = Clock::now() + kHangLimit;
      while (!std::filesystem::exists(firstReport) && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      request.afterFirstText();
    };
  }
  if (request.asNobody) {
    // Changing the user and group this way needs root. This goes in before env does, so env ends
    // up outermost and setpriv passes the variables on.
    args.insert(args.begin(),
                {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
  }
  if (!request.environment.empty()) {
    // Each insertion goes to the front, so the variables go in before env to end up after it: env,
    // NAME=value, then the command.
    args.insert(args.begin(), request.environment.begin(), request.environment.end());
    args.insert(args.begin(), "/usr/bin/env");
  }
  // A copy, because the erase below shifts the arguments and a reference would then show the next
  // one.
  const std::string program = args.front();
  args.erase(args.begin());
  test::ProgramResult ran = test::RunProgram(program, args, options);

  RunResult result;
  // A child ended by a signal gets the status a shell would give it: signal 9 becomes 137.
  result.exitStatus = ran.exitStatus >= 0 ? ran.exitStatus : 128 + ran.signal;
  // With --summary "Done!" goes to standard error, after the table on standard output.
  result.saidDone = ran.out.ends_with("Done!\n") || ran.err.ends_with("Done!\n");
  // A reference, so dropping the final newline below changes ran itself. On a failure that is
  // ran.err, and the one-line check further down relies on its newline being gone.
  std::string& shown = result.exitStatus == 0 && !ran.err.ends_with("Done!\n") ? ran.out : ran.err;
  if (shown.ends_with('\n')) shown.pop_back();
  // Keeps the last line: "a\nDone!" gives "Done!". Without a newline, npos + 1 wraps to 0 and the
  // whole text is kept.
  result.message = shown.substr(shown.rfind('\n') + 1);
  if (result.exitStatus != 0) {
    // Every message of the batch command starts with its name; ProcessingRun's texts follow.
    constexpr std::string_view kPrefix = "lexidrift-batch: ";
    EXPECT_TRUE(result.message.starts_with(kPrefix)) << "no prefix: " << result.message;
    if (result.message.starts_with(kPrefix)) result.message.erase(0, kPrefix.size());
  }
  result.childPeakMemoryKb = ran.peakMemoryKb;
  if (result.exitStatus != 0) {
    // A warning (a huge lag size's reports) may come first; the error is one line.
    std::string_view error = ran.err;
    constexpr std::string_view kWarning = "lexidrift-batch: warning: ";
    // The newline is required as well, because without one npos + 1 would remove nothing and the
    // loop would not end.
    while (error.starts_with(kWarning) && error.find('\n') != std::string_view::npos) {
      error.remove_prefix(error.find('\n') + 1);
    }
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line on stderr: " << ran.err;
  }
  return result;
}

}  // namespace

bool UnderAddressSanitizer() {
#ifdef LEXIDRIFT_ASAN
  return true;
#else
  return false;
#endif
}

// GoogleTest allows only letters, digits and underscores in these names, hence no spaces as in
// PrintTo.
std::string RunnerName(const testing::TestParamInfo<Runner>& info) {
  return info.param == Runner::Batch ? "BatchCommand" : "ProcessingRun";
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Runner's namespace.
void PrintTo(Runner runner, std::ostream* out) {
  *out << (runner == Runner::Batch ? "the batch command" : "ProcessingRun");
}

// Built once, on the first call, in the order of kReports. The views point at that table's text
// and do not own it.
const std::vector<std::string_view>& ReportSuffixes() {
  static const std::vector<std::string_view> suffixes = [] {
    std::vector<std::string_view> all;
    for (const ReportRow& row : kReports) all.push_back(row.suffix);
    return all;
  }();
  return suffixes;
}

std::string ReportPath(const std::string& input, std::string_view lagText,
                       std::string_view suffix) {
  return ReportBase(input, lagText) + std::string(suffix);
}

// The lag text finds the files and the number checks their contents, so a caller must pass the
// same lag in both. Problems are non-fatal failures, and the figures are returned even then.
ReportFigures ExpectConsistentReports(const std::string& input, std::string_view lagText,
                                      std::uint64_t lag) {
  SCOPED_TRACE("reports of " + input);
  const test::ReportSet reports = test::CheckReports(ReportBase(input, lagText), lag);
  for (const std::string& problem : reports.problems) ADD_FAILURE() << problem;
  return {reports.types.trials, reports.types.sum, reports.hapaxes.sum};
}

std::string FaultTest::WriteInput(std::string_view name, std::string_view bytes) {
  const std::string path = folder_.Write(name, bytes);
  // Writing the same name again replaces the recorded bytes, so the latest version is the one
  // checked.
  inputs_[path] = bytes;
  return path;
}

RunResult FaultTest::Run(const RunRequest& request) {
  if (!request.listFile.empty()) {
    std::string list;
    for (const std::string& path : request.fileList) list += path + "\n";
    // WriteInput takes a name within the folder, hence the relative path. Going through it also
    // has the list file checked for changes.
    WriteInput(std::filesystem::path(request.listFile).lexically_relative(folder_.path()).string(),
               list);
  }
  const RunResult result =
      GetParam() == Runner::Batch ? RunBatch(request, folder_.path()) : RunInProcess(request);
  // Looked up only after the run, so a ForgetInput called from a hook still counts.
  for (const auto& [path, bytes] : inputs_) {
    EXPECT_TRUE(test::ReadFile(path) == bytes) << path << " changed during the run";
  }
  // Looks at the top level of the folder only, not into subfolders or a reports folder elsewhere.
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".lexidrift-"))
        << "a temporary was left: " << entry.path();
  }
  return result;
}

}  // namespace lexidrift::faults
