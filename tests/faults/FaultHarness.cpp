#include "tests/faults/FaultHarness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "core/LagSize.h"
#include "core/ProcessingRun.h"
#include "core/RunState.h"

#if defined(__SANITIZE_ADDRESS__)
#define LEXIDRIFT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LEXIDRIFT_ASAN 1
#endif
#endif

namespace lexidrift::faults {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kHangLimit = std::chrono::minutes(10);

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Calls `line` for every line of a report, failing the test if one does not end with CR LF.
template <class F>
void ForEachReportLine(const std::string& path, F&& line) {
  const std::string bytes = ReadFile(path);
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  while (at != end) {
    const char* const lf = static_cast<const char*>(std::memchr(at, '\n', end - at));
    ASSERT_TRUE(lf != nullptr && lf != at && lf[-1] == '\r') << path << ": a line without CR LF";
    line(std::string_view(at, lf - 1 - at));
    at = lf + 1;
  }
}

// A report's decimal number; a malformed one fails the test.
std::uint64_t Number(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      (text[0] == '0' && text.size() > 1)) {
    ADD_FAILURE() << '"' << text << "\" is no decimal number";
  }
  return value;
}

// A distribution report's figures: trials, tokens, sum line, and what its counts add up to.
struct Distribution {
  std::uint64_t trials = 0, tokens = 0, sum = 0, lines = 0, countSum = 0, weightedSum = 0;
};

Distribution ReadDistribution(const std::string& path, std::string_view tokensLabel,
                              std::string_view sumLabel) {
  Distribution dist;
  const std::string labels[] = {"Number of trials :\t", std::string(tokensLabel) + "\t",
                                std::string(sumLabel) + "\t"};
  std::uint64_t* const values[] = {&dist.trials, &dist.tokens, &dist.sum};
  ForEachReportLine(path, [&](std::string_view line) {
    if (dist.lines < 3) {
      const std::string& label = labels[dist.lines];
      EXPECT_TRUE(line.starts_with(label)) << path << ": \"" << line << '"';
      *values[dist.lines] = Number(line.substr(std::min(label.size(), line.size())));
    } else {
      const std::uint64_t count = Number(line);
      dist.countSum += count;
      dist.weightedSum += (dist.lines - 3) * count;
    }
    ++dist.lines;
  });
  return dist;
}

// A series report's line count and sum.
std::pair<std::uint64_t, std::uint64_t> ReadSeries(const std::string& path) {
  std::uint64_t lines = 0, sum = 0;
  ForEachReportLine(path, [&](std::string_view line) {
    ++lines;
    sum += Number(line);
  });
  return {lines, sum};
}

RunResult RunInProcess(const RunRequest& request) {
  class Recorder : public RunMessages {
   public:
    explicit Recorder(const std::function<void()>& afterFirstText)
        : afterFirstText_(afterFirstText) {}
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void ShowError(const std::string& text) override { messages.push_back(text); }
    void TextFinished(const std::string&, const TextSummary&) override {
      if (texts++ == 0 && afterFirstText_) afterFirstText_();
    }
    std::vector<std::string> messages;

   private:
    const std::function<void()>& afterFirstText_;
    int texts = 0;
  };

  RunSettings settings;
  settings.modeIndex = request.mode;
  settings.lagText = request.lagText;
  settings.lagSize = ReadLagSize(request.lagText);
  if (!request.ansiCodepage.empty()) {
    settings.ansiCodepage = AnsiCodepage::Find(request.ansiCodepage).value();
  }
  std::vector<std::string> fileList = request.fileList;
  Recorder recorder(request.afterFirstText);
  rusage before{}, after{};
  ::getrusage(RUSAGE_SELF, &before);
  const RunOutcome outcome = ProcessingRun(fileList, settings, recorder);
  ::getrusage(RUSAGE_SELF, &after);

  RunResult result;
  result.exitStatus = outcome == RunOutcome::Done ? 0 : outcome == RunOutcome::LagRefused ? 2 : 1;
  EXPECT_EQ(recorder.messages.size(), 1u) << "a run shows one message";
  if (!recorder.messages.empty()) result.message = recorder.messages.back();
  for (const std::string& message : recorder.messages) result.saidDone |= message == "Done!";
  result.peakMemoryKb = after.ru_maxrss - before.ru_maxrss;
  return result;
}

// Reads the child's stdout and stderr to their ends. False if the child outlived the limit.
bool Drain(int out, int err, std::string& outText, std::string& errText) {
  const auto deadline = Clock::now() + kHangLimit;
  pollfd fds[] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  std::string* texts[] = {&outText, &errText};
  int open = 2;
  while (open > 0) {
    if (Clock::now() > deadline) return false;
    if (::poll(fds, 2, 1000) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        texts[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  return true;
}

RunResult RunBatch(const RunRequest& request, const std::filesystem::path& folder) {
  std::vector<std::string> args = {LEXIDRIFT_BATCH, "--mode", std::to_string(request.mode), "--lag",
                                   request.lagText};
  if (!request.ansiCodepage.empty())
    args.insert(args.end(), {"--ansi-codepage", request.ansiCodepage});
  std::string firstReport;
  if (request.afterFirstText) {
    // The first file is listed many times under a long path, with --summary: the lines printed
    // for it outgrow the pipe and the stream's buffer, so the child waits in them, checked and
    // with the first reports written, until the file system has changed and the test reads on.
    EXPECT_FALSE(request.fileList.empty());
    const std::filesystem::path first = request.fileList.front();
    std::string padded = first.parent_path().string() + "/";
    for (int i = 0; i < 450; ++i) padded += "./";
    padded += first.filename().string();
    std::string list;
    for (int i = 0; i < 1300; ++i) list += padded + "\n";
    for (std::size_t i = 1; i < request.fileList.size(); ++i) list += request.fileList[i] + "\n";
    const std::string listPath = (folder / "list of files").string();
    std::ofstream(listPath, std::ios::binary) << list;
    args.insert(args.end(), {"--summary", "--list", listPath});
    firstReport = ReportPath(first.string(), request.lagText, ReportSuffixes().front());
  } else {
    args.push_back("--");
    args.insert(args.end(), request.fileList.begin(), request.fileList.end());
  }
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int out[2], err[2];
  EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    const int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, STDIN_FILENO);
#ifndef LEXIDRIFT_ASAN
    if (request.addressSpaceLimit != 0) {
      const rlimit limit{request.addressSpaceLimit, request.addressSpaceLimit};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    if (request.stackLimit != 0) {
      const rlimit limit{request.stackLimit, request.stackLimit};
      ::setrlimit(RLIMIT_STACK, &limit);
    }
#endif
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);

  RunResult result;
  if (request.afterFirstText) {
    const auto deadline = Clock::now() + kHangLimit;
    while (!std::filesystem::exists(firstReport) && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    request.afterFirstText();
  }
  std::string outText, errText;
  const bool ended = Drain(out[0], err[0], outText, errText);
  if (!ended) {
    ::kill(child, SIGKILL);
    ADD_FAILURE() << "the batch command still ran after " << kHangLimit.count() << " minutes";
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.saidDone = outText.ends_with("Done!\n");
  std::string& shown = result.exitStatus == 0 ? outText : errText;
  if (shown.ends_with('\n')) shown.pop_back();
  result.message = shown.substr(shown.rfind('\n') + 1);
  result.peakMemoryKb = usage.ru_maxrss;
  if (result.exitStatus != 0) {
    EXPECT_EQ(errText.find('\n'), std::string::npos) << "one line on stderr: " << errText;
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

std::string RunnerName(const testing::TestParamInfo<Runner>& info) {
  return info.param == Runner::Batch ? "BatchCommand" : "ProcessingRun";
}

void PrintTo(Runner runner, std::ostream* out) {
  *out << (runner == Runner::Batch ? "the batch command" : "ProcessingRun");
}

const std::vector<std::string_view>& ReportSuffixes() {
  static const std::vector<std::string_view> suffixes = {kTypeDistSuffix, kHapaxDistSuffix,
                                                         kTypeSeriesSuffix, kHapaxSeriesSuffix};
  return suffixes;
}

std::string ReportPath(const std::string& input, std::string_view lagText,
                       std::string_view suffix) {
  return ReportBase(input, lagText) + std::string(suffix);
}

ReportFigures ExpectConsistentReports(const std::string& input, std::string_view lagText,
                                      std::uint64_t lag) {
  SCOPED_TRACE("reports of " + input);
  const Distribution types = ReadDistribution(ReportPath(input, lagText, kTypeDistSuffix),
                                              "Number of tokens :", "Number of types:");
  const Distribution hapaxes = ReadDistribution(ReportPath(input, lagText, kHapaxDistSuffix),
                                                "Number of tokens:", "Number of hapaxLegomena:");
  const auto [typeLines, typeSeriesSum] = ReadSeries(ReportPath(input, lagText, kTypeSeriesSuffix));
  const auto [hapaxLines, hapaxSeriesSum] =
      ReadSeries(ReportPath(input, lagText, kHapaxSeriesSuffix));
  for (const Distribution& dist : {types, hapaxes}) {
    EXPECT_EQ(dist.lines, 3 + lag + 1);
    EXPECT_EQ(dist.trials, types.trials);
    EXPECT_EQ(dist.tokens, dist.trials * lag);
    EXPECT_EQ(dist.countSum, dist.trials);
    EXPECT_EQ(dist.weightedSum, dist.sum);
  }
  EXPECT_EQ(typeLines, types.trials);
  EXPECT_EQ(hapaxLines, types.trials);
  EXPECT_EQ(typeSeriesSum, types.sum);
  EXPECT_EQ(hapaxSeriesSum, hapaxes.sum);
  return {types.trials, types.sum, hapaxes.sum};
}

void FaultTest::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lexidrift-faults.XXXXXX");
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  folder_ = pattern;
}

void FaultTest::TearDown() { std::filesystem::remove_all(folder_); }

std::string FaultTest::WriteInput(std::string_view name, std::string_view bytes) {
  const std::string path = Path(name);
  std::ofstream(path, std::ios::binary) << bytes;
  inputs_[path] = bytes;
  return path;
}

RunResult FaultTest::Run(const RunRequest& request) {
  const RunResult result =
      GetParam() == Runner::Batch ? RunBatch(request, folder_) : RunInProcess(request);
  for (const auto& [path, bytes] : inputs_) {
    EXPECT_TRUE(ReadFile(path) == bytes) << path << " changed during the run";
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".lexidrift-"))
        << "a temporary was left: " << entry.path();
  }
  return result;
}

}  // namespace lexidrift::faults
