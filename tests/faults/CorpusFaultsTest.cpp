// Faults on the roads of corpora: texts in JSON Lines files, reports under a folder of their own
// (--reports), many jobs. Each run ends as one of a single listed text would: numbers only from
// texts read as they were, nothing written outside the reports folder, every report old or new.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "lexidrift/ReportNames.h"
#include "tests/faults/FaultHarness.h"
#include "tests/support/Reports.h"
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

INSTANTIATE_TEST_SUITE_P(, CorpusFaults, testing::Values(Runner::Batch, Runner::InProcess),
                         RunnerName);

}  // namespace
}  // namespace lexidrift::faults
