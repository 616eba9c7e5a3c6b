// Faults on the roads of corpora: texts in JSON Lines files, reports under a folder of their own
// (--reports), many jobs. Each run ends as one of a single listed text would: numbers only from
// texts read as they were, nothing written outside the reports folder, every report old or new.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "lexidrift/ReportNames.h"
#include "tests/faults/FaultHarness.h"
#include "tests/support/Reports.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace lexidrift::faults {
namespace {

namespace fs = std::filesystem;

using CorpusFaults = FaultTest;

// The base of the reports of line `line` of the JSON Lines file `path` under `folder`.
std::string LineReportBase(const std::string& folder, const std::string& path, int line,
                           std::string_view lagText) {
  return ReportBaseUnder(folder, path + "/" + std::to_string(line) + ".txt", lagText);
}

// A JSON Lines file changed while it is read gives no rows after the change and no "Done!": it
// ends as a listed text changed so does, and the file after it is not read.
TEST_P(CorpusFaults, AJsonLinesFileChangedWhileItIsReadStopsTheRun) {
  struct Case {
    const char* name;
    void (*change)(const std::string& path);
  } const cases[] = {
      {"cut to half its size",
       [](const std::string& path) { fs::resize_file(path, fs::file_size(path) / 2); }},
      {"cut to nothing", [](const std::string& path) { fs::resize_file(path, 0); }},
      {"rewritten in place, its size kept",
       [](const std::string& path) {
         std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
         file.seekp(0);
         file << R"({"text":"rewritten"})";
       }},
      {"lines appended",
       [](const std::string& path) {
         std::ofstream(path, std::ios::app) << "{\"text\":\"more\"}\n{\"text\":\"and more\"}\n";
       }},
  };
  // Lines of a megabyte each, so that the batch command is stopped well before the end.
  std::string line = R"({"text":")";
  while (line.size() < (1 << 20)) line += "the cat saw the dog and the cat ran ";
  line += "\"}\n";
  std::string lines;
  for (int i = 0; i < 24; ++i) lines += line;
  const std::string reports = Path("reports");
  const std::string after = WriteInput("after.jsonl", "{\"text\":\"a b a c\"}\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = WriteInput("input" + std::to_string(&c - cases) + ".jsonl", lines);
    const timespec times[] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, input.c_str(), times, 0), 0);
    RunRequest request({input, after}, "4");
    request.jsonLinesText = "text";
    request.reportsFolder = reports;
    request.whileReading = [&] {
      ForgetInput(input);
      c.change(input);
    };
    const RunResult result = Run(request);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_FALSE(result.saidDone);
    EXPECT_EQ(result.message,
              "Cannot read file \"" + input + "\". The file changed while it was read.");
    EXPECT_FALSE(fs::exists(LineReportBase(reports, after, 1, "4") + "_LXTYPE.txt"))
        << "the file after it was read";
    EXPECT_FALSE(fs::exists(LineReportBase(reports, input, 24, "4") + "_LXTYPE.txt"))
        << "its last line was measured";
    fs::remove(input);
  }
}

// A U+0000 inside a JSON string ends no text, as it would a file read whole: it separates words
// as the mode's delimiter does (a line break in mode 2), so the words after it are counted.
TEST_P(CorpusFaults, AU0000InAJsonStringSeparatesWords) {
  // The words at L = 1 of "a", U+0000, "b c", U+0000 twice and "d", in each input mode.
  const std::uint64_t words[] = {4, 4, 4, 5, 4};
  const std::string input = WriteInput("nul.jsonl", "{\"text\":\"a\\u0000b c\\u0000\\u0000d\"}\n");
  for (int mode = 0; mode < 5; ++mode) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    const std::string reports = Path("reports" + std::to_string(mode));
    RunRequest request({input}, "1", mode);
    request.jsonLinesText = "text";
    request.reportsFolder = reports;
    const RunResult result = Run(request);
    EXPECT_EQ(result.message, "Done!");
    const test::ReportSet set = test::CheckReports(LineReportBase(reports, input, 1, "1"), 1);
    for (const std::string& problem : set.problems) ADD_FAILURE() << problem;
    EXPECT_EQ(set.types.trials, words[mode]);
  }
}

// JSON Lines as other programs write them: members the run does not use may hold anything valid
// (a 70-bit integer, 1e400), a file may start with a byte-order mark, an id that is a number is
// kept as written. Lines the run cannot take end it with the reason in words.
TEST_P(CorpusFaults, JsonLinesEdgeLinesAreReadOrRefusedInWords) {
  struct Case {
    const char* name;
    std::string lines;
    const char* reason;  // after "Line 1: ", or nothing for "Done!"
  } const cases[] = {
      {"numbers no double holds in members not used",
       "{\"text\":\"a b\",\"n\":123456789012345678901234,\"x\":1e400,\"y\":[{}]}\n", nullptr},
      {"a byte-order mark before the first line", "\xEF\xBB\xBF{\"text\":\"a b\"}\n", nullptr},
      {"an unpaired surrogate in a member not used", "{\"text\":\"a b\",\"p\":\"\\udce9\"}\n",
       nullptr},
      {"an unpaired surrogate in the text", "{\"text\":\"caf\\udce9 b\"}\n",
       "the text holds an unpaired surrogate (\\udce9), which has no UTF-8 form."},
      {"a lead surrogate without its trail", "{\"text\":\"\\ud83d b\"}\n",
       "the text holds an unpaired surrogate (\\ud83d), which has no UTF-8 form."},
      {"a null text", "{\"text\":null}\n", "\"text\" is null, not a string."},
      {"a blank line", "\n", "an empty line, not a JSON object."},
      {"a second object on the line", "{\"text\":\"a\"}{\"text\":\"b\"}\n",
       "not valid JSON: more after the object."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = WriteInput("edge" + std::to_string(&c - cases) + ".jsonl", c.lines);
    const std::string reports = Path("reports" + std::to_string(&c - cases));
    RunRequest request({input}, "1");
    request.jsonLinesText = "text";
    request.reportsFolder = reports;
    const RunResult result = Run(request);
    if (c.reason == nullptr) {
      EXPECT_EQ(result.message, "Done!");
      const test::ReportSet set = test::CheckReports(LineReportBase(reports, input, 1, "1"), 1);
      for (const std::string& problem : set.problems) ADD_FAILURE() << problem;
      EXPECT_EQ(set.types.trials, 2u);
      continue;
    }
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.message, "Cannot read file \"" + input + "\". Line 1: " + c.reason);
  }
  // Ids that are numbers name their texts as written: 1.10 is not 1.1, 1E2 not 100.0, -0 not 0.
  // A string id's surrogates U+DC80-U+DCFF are the bytes of a name that are not UTF-8, as the
  // batch command's own JSON Lines and Python's surrogateescape write them.
  const std::string ids = WriteInput(
      "ids.jsonl",
      "{\"id\":1.10,\"text\":\"a\"}\n{\"id\":1E2,\"text\":\"a\"}\n{\"id\":-0,\"text\":\"a\"}\n"
      "{\"id\":0 ,\"text\":\"a\"}\n{\"id\":\"caf\\udce9\",\"text\":\"a\"}\n");
  const std::string reports = Path("reports-ids");
  RunRequest request({ids}, "1");
  request.jsonLinesText = "text";
  request.jsonLinesId = "id";
  request.reportsFolder = reports;
  EXPECT_EQ(Run(request).message, "Done!");
  for (const char* id : {"1.10", "1E2", "-0", "0", "caf\xE9"}) {
    EXPECT_TRUE(fs::exists(ReportBaseUnder(reports, ids + "/" + id + ".txt", "1") + "_LXTYPE.txt"))
        << "no reports named " << id;
  }
}

// --jobs with JSON Lines is bounded by the texts there can be, as it is by the files listed: a
// hundred thousand jobs asked for two lines start no hundred thousand threads.
TEST_P(CorpusFaults, JobsForJsonLinesAreNoMoreThanItsTexts) {
  if (GetParam() == Runner::InProcess) GTEST_SKIP() << "the peak memory is the child's";
  const std::string input = WriteInput("two.jsonl", "{\"text\":\"a b\"}\n{\"text\":\"c d\"}\n");
  RunRequest request({input}, "1");
  request.jsonLinesText = "text";
  request.reportsFolder = Path("reports");
  request.jobs = 100'000;
  const RunResult result = Run(request);
  EXPECT_EQ(result.message, "Done!");
  ASSERT_TRUE(result.childPeakMemoryKb.has_value());
  EXPECT_LT(*result.childPeakMemoryKb, 100'000) << "threads were started for texts not there";
}

// The names in `folder`, sorted.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Under the reports folder a relative path keeps its folders and an absolute one is placed by its
// full path: two different files that would meet there (tmp/x.txt and /tmp/x.txt) are refused
// before anything is written, instead of the second's reports silently replacing the first's.
TEST_P(CorpusFaults, TwoInputsWhoseReportsWouldMeetUnderTheReportsFolderAreRefused) {
  const fs::path before = fs::current_path();
  fs::current_path(Path("."));
  const std::string absolute = WriteInput("x.txt", "a b a c\n");
  const std::string relative = fs::path(absolute).relative_path().string();  // tmp/.../x.txt
  fs::create_directories(fs::path(Path(relative)).parent_path());
  WriteInput(relative, "c d\n");
  const std::string lines = WriteInput("c.jsonl", "{\"text\":\"a b\"}\n");
  const std::string linesRelative = fs::path(lines).relative_path().string();
  WriteInput(linesRelative, "{\"text\":\"c d\"}\n");
  WriteInput("x.dat", "e f\n");
  const std::string reports = Path("reports");
  struct Case {
    const char* name;
    std::vector<std::string> list;
    bool refused;
    bool jsonLines = false;
  } const cases[] = {
      {"a relative path and an absolute one of another file", {relative, absolute}, true},
      {"one file listed by its full path and by a path that climbs to it",
       {absolute, "../" + fs::path(Path(".")).parent_path().filename().string() + "/x.txt"},
       false},
      {"two names in one folder that differ in their last four characters",
       {absolute, Path("x.dat")},
       false},
      {"JSON Lines files by a relative and an absolute path", {linesRelative, lines}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(reports);
    RunRequest request(c.list, "1");
    request.reportsFolder = reports;
    if (c.jsonLines) request.jsonLinesText = "text";
    const RunResult result = Run(request);
    if (!c.refused) {
      EXPECT_EQ(result.message, "Done!");
      continue;
    }
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_FALSE(result.saidDone);
    const std::string place = c.jsonLines
                                  ? reports + "/" + linesRelative
                                  : ReportBaseUnder(reports, absolute, "1") + "_LXTYPEDist.txt";
    EXPECT_EQ(result.message, "The inputs \"" + c.list[0] + "\" and \"" + c.list[1] +
                                  "\" are different files whose reports would have the same "
                                  "names under the reports folder (\"" +
                                  place + "\"). The procedure will be terminated.");
    EXPECT_FALSE(fs::exists(reports)) << "nothing is written";
  }
  fs::current_path(before);
}

// Runs `command` as the user nobody, as another user of a shared folder would.
void AsNobody(std::vector<std::string> command) {
  command.insert(command.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", "--"});
  const test::ProgramResult ran = test::RunProgram("/usr/bin/setpriv", command);
  ASSERT_EQ(ran.exitStatus, 0) << ran.err;
}

// A loop device over a small file of zeros, detached at the end; none where it cannot be had.
class LoopDevice {
 public:
  explicit LoopDevice(const std::string& backing) : backing_(backing) {
    std::ofstream(backing, std::ios::binary) << std::string(1 << 20, '\0');
    const test::ProgramResult ran =
        test::RunProgram("/usr/sbin/losetup", {"-f", "--show", backing});
    if (ran.exitStatus == 0) device_ = ran.out.substr(0, ran.out.find('\n'));
  }
  ~LoopDevice() {
    if (!device_.empty()) test::RunProgram("/usr/sbin/losetup", {"-d", device_});
  }
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  const std::string& device() const { return device_; }
  bool Untouched() const { return test::ReadFile(backing_) == std::string(1 << 20, '\0'); }

 private:
  std::string backing_;
  std::string device_;
};

// A reports folder shared with other users (world-writable and sticky, as /tmp or a cluster's
// scratch): a link another user plants at a report's name or a folder's, or a FIFO or device
// there, is refused with its name before any report is written, and nothing outside the folder
// is touched.
TEST_P(CorpusFaults, LinksPlantedInASharedReportsFolderAreRefusedBeforeAnyReport) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: another user plants the links";
  fs::permissions(Path("."), fs::perms(0755));  // nobody may reach the shared folder
  const std::string outside = Path("outside");
  fs::create_directory(outside);
  const std::string victim = WriteInput("outside/victim.txt", "precious\n");
  ASSERT_EQ(::mkfifo((outside + "/fifo").c_str(), 0666), 0);
  LoopDevice loop(Path("loop-backing"));
  const std::string input = WriteInput("in.txt", "a b a c\n");
  const std::string lines = WriteInput("in.jsonl", "{\"text\":\"a b a c\"}\n");

  enum class At { Report, Folder };
  struct Case {
    const char* name;
    At at;
    std::string target;  // empty: a FIFO made there
    bool jsonLines;
  } const cases[] = {
      {"a link at a report's name to a file outside", At::Report, victim, false},
      {"a link at a folder's name to a folder outside", At::Folder, outside, false},
      {"a link at a report's name to a FIFO", At::Report, outside + "/fifo", false},
      {"a link at a report's name to a loop device", At::Report, loop.device(), false},
      {"a FIFO at a report's name", At::Report, "", false},
      {"a link at a JSON Lines text's report to a file outside", At::Report, victim, true},
      {"a link at the folder of a JSON Lines file's reports", At::Folder, outside, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string_view(c.name).find("loop") != std::string_view::npos && loop.device().empty()) {
      ADD_FAILURE() << "no loop device could be had";
      continue;
    }
    const std::string shared = Path("shared" + std::to_string(&c - cases));
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms(01777));
    const std::string listed = c.jsonLines ? lines : input;
    const std::string base =
        c.jsonLines ? LineReportBase(shared, lines, 1, "3") : ReportBaseUnder(shared, input, "3");
    const std::string report = base + "_LXTYPE.txt";
    // The first folder under the shared one, and where the planted name is.
    const std::string top =
        shared + "/" +
        report.substr(shared.size() + 1).substr(0, report.substr(shared.size() + 1).find('/'));
    const std::string planted = c.at == At::Folder ? top : report;
    if (c.at == At::Report) {
      AsNobody({"mkdir", "-p", fs::path(report).parent_path().string()});
    }
    if (c.target.empty()) {
      AsNobody({"mkfifo", planted});
    } else {
      AsNobody({"ln", "-s", c.target, planted});
    }
    RunRequest request({listed}, "3");
    request.reportsFolder = shared;
    if (c.jsonLines) request.jsonLinesText = "text";
    const RunResult result = Run(request);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_FALSE(result.saidDone);
    EXPECT_EQ(result.message,
              "The reports folder holds \"" + planted + "\", " +
                  (c.target.empty() ? "a FIFO" : "a symbolic link") +
                  ": no report is written through it. The procedure will be terminated.");
    EXPECT_EQ(test::ReadFile(victim), "precious\n");
    EXPECT_EQ(NamesIn(outside), (std::vector<std::string>{"fifo", "victim.txt"}));
    if (!loop.device().empty()) {
      EXPECT_TRUE(loop.Untouched()) << "the loop device was written";
    }
    for (const auto& entry : fs::recursive_directory_iterator(shared)) {
      EXPECT_TRUE(entry.is_directory() || entry.path() == planted) << entry.path() << " written";
    }
  }
}

// Another user who owns a folder inside the shared reports folder swaps a link to a folder
// outside in and out at the name of the folder the run makes in it, as fast as a shell can,
// while the same text is run again and again: whenever the link comes (after any check, between
// making a folder and opening it, before a report is named), the run writes nothing outside.
// Each run either ends "Done!" with its reports inside, or is refused with the link named.
TEST_P(CorpusFaults, ALinkSwappedInDuringTheRunLeadsNoReportOutsideTheReportsFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: another user plants the links";
  fs::permissions(Path("."), fs::perms(0755));  // nobody may reach the shared folder
  const std::string outside = Path("outside");
  fs::create_directory(outside);
  const std::string victim = WriteInput("outside/victim.txt", "precious\n");
  // Texts in folders of their own: each folder is opened anew, through the swapped name.
  std::vector<std::string> inputs;
  for (int i = 0; i < 16; ++i) {
    const std::string folder = "texts" + std::to_string(i);
    fs::create_directory(Path(folder));
    inputs.push_back(WriteInput(folder + "/in.txt", "a b a c d a b\n"));
  }
  const std::string& input = inputs.front();
  const std::string shared = Path("shared");
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms(01777));
  // shared/TOP/SWAPPED/...: TOP is the other user's, SWAPPED the run's (made by it).
  const std::string relative = ReportBaseUnder(shared, input, "3").substr(shared.size() + 1);
  const std::string top = shared + "/" + relative.substr(0, relative.find('/'));
  const std::string rest = relative.substr(relative.find('/') + 1);
  const std::string swapped = top + "/" + rest.substr(0, rest.find('/'));
  ASSERT_NE(rest.find('/'), std::string::npos) << "the report is two folders deep at least";
  AsNobody({"mkdir", "-m", "0777", top});

  // Bounded in count, and stopped once the runs are done.
  const std::string script =
      "i=0; while [ $i -lt 200000 ]; do i=$((i+1)); "
      "if [ -d \"$1\" ] && [ ! -L \"$1\" ]; then mv \"$1\" \"$1.$i\" 2>/dev/null; fi; "
      "ln -sT \"$2\" \"$1\" 2>/dev/null; rm -f \"$1\" 2>/dev/null; done";
  std::vector<std::string> words = {"/usr/bin/setpriv",
                                    "--reuid=65534",
                                    "--regid=65534",
                                    "--clear-groups",
                                    "--",
                                    "/bin/sh",
                                    "-c",
                                    script,
                                    "swapper",
                                    swapped,
                                    outside};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t swapper = 0;
  ASSERT_EQ(::posix_spawn(&swapper, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  // Stopped however the test ends.
  struct Stop {
    pid_t pid;
    ~Stop() {
      ::kill(pid, SIGKILL);
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
  } const stop{swapper};

  int done = 0;
  int refused = 0;
  constexpr int kRuns = 200;
  for (int run = 0; run < kRuns; ++run) {
    RunRequest request(inputs, "3");
    request.reportsFolder = shared;
    const RunResult result = Run(request);
    if (result.saidDone) {
      ++done;
      EXPECT_EQ(result.exitStatus, 0);
    } else {
      ++refused;
      EXPECT_EQ(result.exitStatus, 1) << result.message;
      EXPECT_TRUE(result.message.starts_with("The reports folder holds \"" + swapped + "\", ") ||
                  result.message.starts_with("Cannot create folder"))
          << result.message;
    }
    ASSERT_EQ(NamesIn(outside), std::vector<std::string>{"victim.txt"}) << "after run " << run;
  }
  EXPECT_EQ(test::ReadFile(victim), "precious\n");
  EXPECT_EQ(NamesIn(outside), std::vector<std::string>{"victim.txt"});
  std::cout << "  " << done << " runs done, " << refused << " refused a link, "
            << NamesIn(top).size() - 1 << " folders moved away\n";
}

INSTANTIATE_TEST_SUITE_P(, CorpusFaults, testing::Values(Runner::Batch, Runner::InProcess),
                         RunnerName);

}  // namespace
}  // namespace lexidrift::faults
