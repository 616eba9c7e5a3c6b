// Reports that cannot be written: a folder in a report's place, and a full disk (a report name
// that links to /dev/full, where every write fails with "No space left on device"). The run
// stops at that report and says so; the reports before it stay, the ones after it are not
// written, and the inputs are unchanged.

#include <filesystem>

#include "tests/faults/FaultHarness.h"

namespace lexidrift::faults {
namespace {

namespace fs = std::filesystem;

// Two trials, so that the series have lines to write too.
constexpr std::string_view kText = "a b a c\n";

using ReportFaults = FaultTest;

TEST_P(ReportFaults, AReportThatCannotBeWrittenStopsTheRunAtIt) {
  struct Obstacle {
    const char* name;
    void (*place)(const std::string& report);
    const char* message;  // what the run says, after the report's path
  } const obstacles[] = {
      {"folder", [](const std::string& report) { fs::create_directory(report); },
       "Cannot create file \"%\". Is a directory."},
      {"full disk", [](const std::string& report) { fs::create_symlink("/dev/full", report); },
       "Cannot write file \"%\". No space left on device."},
  };
  const auto& suffixes = ReportSuffixes();
  for (const Obstacle& obstacle : obstacles) {
    for (std::size_t blocked = 0; blocked < suffixes.size(); ++blocked) {
      SCOPED_TRACE(std::string(obstacle.name) + " in the place of " +
                   std::string(suffixes[blocked]));
      const std::string tag = std::string(obstacle.name).substr(0, 4) + std::to_string(blocked);
      const std::string earlier = WriteInput("earlier-" + tag + ".txt", kText);
      const std::string input = WriteInput("input-" + tag + ".txt", kText);
      const std::string report = ReportPath(input, "3", suffixes[blocked]);
      obstacle.place(report);

      const RunResult result = Run(RunRequest({earlier, input}, "3"));
      std::string expected = obstacle.message;
      expected.replace(expected.find('%'), 1, report);
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_FALSE(result.saidDone);
      EXPECT_EQ(result.message, expected);

      const ReportFigures figures = ExpectConsistentReports(earlier, "3", 3);
      EXPECT_EQ(figures.trials, 2u);
      EXPECT_EQ(figures.typeSum, 5u);
      for (std::size_t i = 0; i < suffixes.size(); ++i) {
        const fs::file_status status = fs::symlink_status(ReportPath(input, "3", suffixes[i]));
        if (i < blocked) {
          EXPECT_TRUE(fs::is_regular_file(status) &&
                      fs::file_size(ReportPath(input, "3", suffixes[i])) > 0)
              << suffixes[i] << " was written before the failure";
        } else if (i > blocked) {
          EXPECT_FALSE(fs::exists(status)) << suffixes[i] << " comes after the failure";
        }
      }
      // The obstacle itself is left as it was.
      EXPECT_TRUE(fs::is_directory(fs::symlink_status(report)) ||
                  fs::read_symlink(report) == "/dev/full");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, ReportFaults, testing::Values(Runner::Batch, Runner::InProcess),
                         RunnerName);

}  // namespace
}  // namespace lexidrift::faults
