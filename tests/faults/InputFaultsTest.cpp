// Inputs that are not what the list promised: changed after the check, not regular files,
// binary. Each run ends as it should and loses nothing: earlier reports stay, inputs unchanged.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "lexidrift/InputModes.h"
#include "lexidrift/ProcessingRun.h"
#include "tests/faults/FaultHarness.h"
#include "tests/support/TempDir.h"

namespace lexidrift::faults {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kText = "the cat saw the dog and the cat ran\n";

void ExpectNoReports(const std::string& input, std::string_view lagText) {
  for (const std::string_view suffix : ReportSuffixes()) {
    // symlink_status looks at the link itself, so a dangling link at a report's name counts as a
    // report too.
    EXPECT_FALSE(fs::exists(fs::symlink_status(ReportPath(input, lagText, suffix))))
        << ReportPath(input, lagText, suffix);
  }
}

using InputFaults = FaultTest;

// The second of three texts changes once the first has its reports. The list has passed its check
// by then, so the fault is met when the second is opened: the first keeps its reports, and neither
// the second nor the third gets any.
TEST_P(InputFaults, InputChangedAfterTheCheckStopsTheRunThere) {
  struct Case {
    const char* name;
    void (*change)(const std::string& path);
    const char* reason;
  } const cases[] = {
      {"removed", [](const std::string& path) { fs::remove(path); }, "No such file or directory"},
      {"replaced by a folder",
       [](const std::string& path) {
         fs::remove(path);
         fs::create_directory(path);
       },
       "Is a directory"},
      {"replaced by a FIFO",
       [](const std::string& path) {
         fs::remove(path);
         ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
       },
       "Invalid argument"},
      {"replaced by a link to a device",
       [](const std::string& path) {
         fs::remove(path);
         fs::create_symlink("/dev/zero", path);
       },
       "Invalid argument"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // New names for each case: the batch runner takes the first report's existence as its signal,
    // and one left from the case before would set off the change too soon.
    const std::string first = WriteInput("first" + std::to_string(n) + ".txt", kText);
    const std::string second = WriteInput("second" + std::to_string(n) + ".txt", kText);
    const std::string third = WriteInput("third" + std::to_string(n++) + ".txt", kText);
    RunRequest request({first, second, third}, "4");
    request.afterFirstText = [&] {
      // Without this, Run would compare the changed path with its old bytes, and reading the link
      // to /dev/zero would not end.
      ForgetInput(second);
      c.change(second);
    };
    const RunResult result = Run(request);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_FALSE(result.saidDone);
    EXPECT_EQ(result.message, "Cannot open file \"" + second + "\". " + c.reason + ".");
    // Nine words at lag 4 give 9 - 4 + 1 = 6 trials.
    EXPECT_EQ(ExpectConsistentReports(first, "4", 4).trials, 6u);
    ExpectNoReports(second, "4");
    ExpectNoReports(third, "4");
  }
}

TEST_P(InputFaults, FifoOrDeviceInTheListIsRefusedWithoutHanging) {
  const std::string fifo = Path("fifo.txt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string deviceLink = Path("zero.txt");
  fs::create_symlink("/dev/zero", deviceLink);
  const std::string text = WriteInput("text.txt", kText);
  for (const std::string& notAFile : {fifo, std::string("/dev/zero"), deviceLink}) {
    SCOPED_TRACE(notAFile);
    const RunResult result = Run(RunRequest({text, notAFile}));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.message, MissingFileMessage(notAFile));
    // The text stands first in the list and still gets no reports: the refusal comes from the
    // check of the whole list, before a text is processed.
    ExpectNoReports(text, "100");
  }
}

TEST_P(InputFaults, BinaryFilesGiveConsistentReportsInEveryMode) {
  std::mt19937 random(20240611);
  std::string noise(1 << 20, '\0');
  for (char& byte : noise) byte = static_cast<char>(1 + random() % 255);  // no U+0000 to end it
  std::ifstream program(LEXIDRIFT_BATCH, std::ios::binary);
  const std::string executable{std::istreambuf_iterator<char>(program),
                               std::istreambuf_iterator<char>()};
  ASSERT_FALSE(executable.empty());
  const std::string inputs[] = {WriteInput("noise.bin", noise),
                                WriteInput("program.bin", executable)};
  // The lag stays 7, so each mode's reports replace those of the mode before at the same paths and
  // are checked before the next run.
  for (int mode = 0; mode < static_cast<int>(kInputModes.size()); ++mode) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    const RunResult result = Run(RunRequest({inputs[0], inputs[1]}, "7", mode));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.message, "Done!");
    EXPECT_GT(ExpectConsistentReports(inputs[0], "7", 7).trials, 0u);
    // The executable may hold zero bytes that end its text early, so no number of trials is asked
    // of it.
    ExpectConsistentReports(inputs[1], "7", 7);
  }
}

TEST_P(InputFaults, AReportThatWouldReplaceAnInputStopsTheRunBeforeAnything) {
  struct Case {
    const char* name;
    std::vector<std::string> list;  // names in the test's folder
    const char* report;             // the report that is an input, or nothing for no collision
    const char* input;
    const char* listFile = nullptr;  // the list is read from this file (--list)
  } const cases[] = {
      {"another listed input has a report's name",
       {"notes.txt", "notes_3_LXTYPE.txt"},
       "notes_3_LXTYPE.txt",
       "notes_3_LXTYPE.txt"},
      {"a hard link to the input has a report's name",
       {"hard.txt"},
       "hard_3_LXHAPX.txt",
       "hard.txt"},
      {"the input is a link to its own report", {"self.txt"}, "self_3_LXTYPE.txt", "self.txt"},
      {"a link at a report's name leads to an input",
       {"first.txt", "second.txt"},
       "second_3_LXHAPXDist.txt",
       "first.txt"},
      {"two inputs share their reports' names", {"shared.txt", "shared.dat"}, nullptr, nullptr},
      {"the list file has a report's name",
       {"listed.txt"},
       "listed_3_LXTYPE.txt",
       "listed_3_LXTYPE.txt",
       "listed_3_LXTYPE.txt"},
  };
  WriteInput("listed.txt", kText);
  WriteInput("notes.txt", kText);
  WriteInput("notes_3_LXTYPE.txt", "my own text\n");
  WriteInput("hard.txt", kText);
  fs::create_hard_link(Path("hard.txt"), Path("hard_3_LXHAPX.txt"));
  WriteInput("self_3_LXTYPE.txt", kText);
  fs::create_symlink("self_3_LXTYPE.txt", Path("self.txt"));
  WriteInput("first.txt", kText);
  WriteInput("second.txt", kText);
  fs::create_symlink("first.txt", Path("second_3_LXHAPXDist.txt"));
  WriteInput("shared.txt", kText);
  WriteInput("shared.dat", kText);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> list;
    for (const std::string& name : c.list) list.push_back(Path(name));
    const auto before = fs::directory_iterator(Path(""));
    std::vector<std::string> namesBefore;
    for (const auto& entry : before) namesBefore.push_back(entry.path().filename());
    RunRequest request(list, "3");
    if (c.listFile != nullptr) {
      request.listFile = Path(c.listFile);
      namesBefore.push_back(c.listFile);
    }
    const RunResult result = Run(request);
    if (c.report == nullptr) {
      EXPECT_EQ(result.message, "Done!");
      ExpectConsistentReports(list[1], "3", 3);
      continue;
    }
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_FALSE(result.saidDone);
    EXPECT_EQ(result.message, "The report \"" + Path(c.report) +
                                  "\" would replace the input file \"" + Path(c.input) +
                                  "\". The procedure will be terminated.");
    std::vector<std::string> namesAfter;
    for (const auto& entry : fs::directory_iterator(Path(""))) {
      namesAfter.push_back(entry.path().filename());
    }
    std::sort(namesBefore.begin(), namesBefore.end());
    std::sort(namesAfter.begin(), namesAfter.end());
    EXPECT_EQ(namesAfter, namesBefore) << "nothing is written";
  }
}

// Puts an unmarked, a UTF-8-marked and a UTF-16 text through each input mode. A decoder that kept
// a large buffer on the stack would crash the child, and the exit status would not be 0.
TEST_P(InputFaults, EveryDecoderRunsUnderASmallStack) {
  if (GetParam() == Runner::InProcess || UnderAddressSanitizer()) {
    GTEST_SKIP() << "a stack limit applies to a child process, and ASan needs more";
  }
  // Long enough for the second thread, which gets the same small stack.
  std::string words;
  while (words.size() < (3 << 20)) words += "alpha beta\r\ngamma\tdelta ";
  std::string utf16 = "\xFF\xFE";
  // Little-endian UTF-16 writes an ASCII character as its byte and a zero: "a" becomes the bytes
  // 61 00. The first 1,048,576 characters give 2 MiB after the mark.
  for (const char c : words.substr(0, 1 << 20)) utf16 += {c, '\0'};
  const std::string inputs[] = {WriteInput("utf8.txt", words),
                                WriteInput("marked.txt", "\xEF\xBB\xBF" + words),
                                WriteInput("utf16.txt", utf16)};
  // The code page applies to texts without a mark, here utf8.txt; the empty name leaves the option
  // out and so keeps the default.
  for (const char* codepage : {"", "windows-1252"}) {
    for (int mode = 0; mode < static_cast<int>(kInputModes.size()); ++mode) {
      SCOPED_TRACE(std::string("mode ") + std::to_string(mode) + " " + codepage);
      RunRequest request({inputs[0], inputs[1], inputs[2]}, "10", mode);
      // This is 128 KiB; on Linux glibc also takes the limit as the default size of new threads'
      // stacks.
      request.stackLimit = 128 << 10;
      request.ansiCodepage = codepage;
      const RunResult result = Run(request);
      EXPECT_EQ(result.exitStatus, 0);
      EXPECT_EQ(result.message, "Done!");
    }
  }
}

TEST_P(InputFaults, OutOfMemoryNamesTheFile) {
  if (GetParam() == Runner::InProcess || UnderAddressSanitizer()) {
    GTEST_SKIP() << "a memory limit applies to a child process, and not under ASan";
  }
  // One word of 64 MB needs a buffer of 64 MB at least: more than the limit leaves (a run
  // takes about 45 MB of address space before it reads a text).
  const std::string small = WriteInput("small.txt", kText);
  const std::string word = WriteInput("word.txt", std::string(64 << 20, 'a'));
  RunRequest request({small, word}, "4");
  request.addressSpaceLimit = std::uint64_t{80} << 20;
  const RunResult result = Run(request);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.message, "Cannot read file \"" + word +
                                "\". Out of memory, the address space being limited to 80 MB.");
  ExpectConsistentReports(small, "4", 4);
  ExpectNoReports(word, "4");
}

// A run that fits in the address space with one job fits with many (a cluster's memory limit
// that counts address space, ulimit -v): glibc would reserve 64 MB for each thread's heap, and
// every thread's stack takes its share, so the jobs are bounded by what the limit leaves.
TEST_P(InputFaults, ManyJobsFitWhereOneFitsUnderAnAddressSpaceLimit) {
  if (GetParam() == Runner::InProcess || UnderAddressSanitizer()) {
    GTEST_SKIP() << "a memory limit applies to a child process, and not under ASan";
  }
  std::vector<std::string> texts;
  for (int t = 0; t < 30; ++t) {
    std::string text;
    for (std::uint64_t i = 0; text.size() < 110'000; ++i) {
      text += "w" + std::to_string((i * 7919 + static_cast<std::uint64_t>(t)) % 20'000) + " ";
    }
    texts.push_back(WriteInput("text" + std::to_string(t) + ".txt", text));
  }
  for (const unsigned jobs : {1u, 16u}) {
    SCOPED_TRACE(std::to_string(jobs) + " jobs");
    RunRequest request(texts, "100");
    request.jobs = jobs;
    request.addressSpaceLimit = std::uint64_t{150} << 20;
    const RunResult result = Run(request);
    EXPECT_EQ(result.message, "Done!");
    EXPECT_EQ(result.exitStatus, 0);
    ExpectConsistentReports(texts.back(), "100", 100);
  }
}

// Files the system makes up as they are read, whose size is not what they hold: /proc says 0,
// sysfs a page for a few bytes. Each is read to its end and gives the reports of the same bytes
// in an ordinary file.
TEST_P(InputFaults, AFileWhoseSizeIsNotItsLengthIsReadToItsEnd) {
  struct Case {
    const char* source;
    const char* lagText;
    std::uintmax_t size;  // as the system tells it
  } const cases[] = {
      {"/proc/cpuinfo", "5", 0},
      {"/sys/kernel/mm/transparent_hugepage/enabled", "1", 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    if (!fs::exists(c.source)) {
      ADD_FAILURE() << c.source << " is missing on this system";
      continue;
    }
    ASSERT_EQ(fs::file_size(c.source), c.size);
    const std::string name = fs::path(c.source).filename().string();
    const std::string made = Path(name + ".txt");
    fs::create_symlink(c.source, made);
    const std::string copy = WriteInput(name + "-copy.txt", test::ReadFile(c.source));
    if (c.size != 0) {
      ASSERT_LT(fs::file_size(copy), c.size) << "it holds less than it says";
    }
    const RunResult result = Run(RunRequest({made, copy}, c.lagText));
    EXPECT_EQ(result.message, "Done!");
    const std::uint64_t lag = std::stoul(c.lagText);
    const ReportFigures fromSystem = ExpectConsistentReports(made, c.lagText, lag);
    const ReportFigures fromCopy = ExpectConsistentReports(copy, c.lagText, lag);
    EXPECT_GT(fromCopy.trials, 0u);
    EXPECT_EQ(fromSystem.trials, fromCopy.trials);
    EXPECT_EQ(fromSystem.typeSum, fromCopy.typeSum);
    EXPECT_EQ(fromSystem.hapaxSum, fromCopy.hapaxSum);
  }
}

// A text changed while it is read gives no numbers: the run stops at it, its old reports stay
// and the texts after it are not read.
TEST_P(InputFaults, ATextChangedWhileItIsReadStopsTheRun) {
  struct Case {
    const char* name;
    void (*change)(const std::string& path);
  } const cases[] = {
      {"cut to half its size",
       [](const std::string& path) { fs::resize_file(path, fs::file_size(path) / 2); }},
      {"cut to nothing", [](const std::string& path) { fs::resize_file(path, 0); }},
      {"rewritten in place, its size kept",
       [](const std::string& path) {
         // Opening with in and out together does not empty the file. The nine bytes of "rewritten"
         // then cover "the cat s", so the size stays and the change shows in the file's time.
         std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
         file.seekp(0);
         file << "rewritten";
       }},
      {"grown", [](const std::string& path) { std::ofstream(path, std::ios::app) << "more"; }},
  };
  // Long enough that the batch command is stopped well before it has read the text.
  std::string text;
  while (text.size() < (24 << 20)) text += "the cat saw the dog and the cat ran\n";
  const std::string after = WriteInput("after.txt", kText);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = WriteInput("input" + std::to_string(&c - cases) + ".txt", text);
    // Made long ago, so that a change now shows in its time however coarse the clock.
    const timespec times[] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    // Has to follow WriteInput, as writing sets the time to now.
    ASSERT_EQ(::utimensat(AT_FDCWD, input.c_str(), times, 0), 0);
    for (const std::string_view suffix : ReportSuffixes()) {
      // These take the place of an earlier run's reports and must outlive this one, which fails
      // before it replaces them.
      std::ofstream(ReportPath(input, "4", suffix), std::ios::binary) << "old\r\n";
    }
    RunRequest request({input, after}, "4");
    request.whileReading = [&] {
      ForgetInput(input);
      c.change(input);
    };
    const RunResult result = Run(request);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_FALSE(result.saidDone);
    EXPECT_EQ(result.message,
              "Cannot read file \"" + input + "\". The file changed while it was read.");
    for (const std::string_view suffix : ReportSuffixes()) {
      EXPECT_TRUE(test::ReadFile(ReportPath(input, "4", suffix)) == "old\r\n")
          << suffix << " was replaced";
    }
    ExpectNoReports(after, "4");
    // The next Run does not miss it, since ForgetInput has been called; without the removal each
    // case would leave another 24 MiB or so in the folder.
    fs::remove(input);
  }
}

// With an empty prefix the test names begin with InputFaults and end in /BatchCommand or
// /ProcessingRun, from RunnerName.
INSTANTIATE_TEST_SUITE_P(, InputFaults, testing::Values(Runner::Batch, Runner::InProcess),
                         RunnerName);

}  // namespace
}  // namespace lexidrift::faults
