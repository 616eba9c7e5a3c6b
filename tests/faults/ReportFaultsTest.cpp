// Reports that cannot be written: a folder in a report's place, and a full disk (a report name
// that links to /dev/full, where every write fails with "No space left on device"). The run
// stops at that report and says so; the reports before it stay, the ones after it are not
// written, and the inputs are unchanged.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "tests/reference/PlainText.h"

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
      {"FIFO without reader",
       [](const std::string& report) { ASSERT_EQ(::mkfifo(report.c_str(), 0600), 0); },
       "Cannot create file \"%\". No such device or address."},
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
                  fs::is_fifo(fs::symlink_status(report)) ||
                  fs::read_symlink(report) == "/dev/full");
    }
  }
}

// The batch command killed by SIGTERM or SIGINT at random moments: every report is then either
// absent, the old one or the complete new one, and no temporary is left.
TEST(Interrupted, ReportsAreOldOrCompleteAndNoTemporaryIsLeft) {
  const std::uint64_t seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 random(seed);
  const fs::path folder =
      fs::temp_directory_path() / ("lexidrift-interrupted-" + std::to_string(seed));
  fs::create_directories(folder);
  std::string text;
  for (int i = 0; text.size() < (6 << 20); ++i)
    text += "w" + std::to_string(random() % 50000) + " ";
  const std::string input = (folder / "input.txt").string();
  std::ofstream(input, std::ios::binary) << text;

  const auto run = [&](int signal, std::chrono::microseconds after) {
    const pid_t child = ::fork();
    if (child == 0) {
      const int devNull = ::open("/dev/null", O_RDWR);
      ::dup2(devNull, STDOUT_FILENO);
      ::execl(LEXIDRIFT_BATCH, LEXIDRIFT_BATCH, "--lag", "50", input.c_str(), nullptr);
      ::_exit(127);
    }
    if (signal != 0) {
      std::this_thread::sleep_for(after);
      ::kill(child, signal);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
  };
  const auto readReports = [&] {
    std::vector<std::string> reports;
    for (const std::string_view suffix : ReportSuffixes()) {
      const std::string path = ReportPath(input, "50", suffix);
      reports.emplace_back(fs::exists(path) ? ReadWholeFile(path).view() : "absent");
    }
    return reports;
  };
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(run(0, {}), 0);
  const auto duration = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  const std::vector<std::string> complete = readReports();

  for (int round = 0; round < 16; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const bool old = round % 2 == 0;
    for (const std::string_view suffix : ReportSuffixes()) {
      const std::string path = ReportPath(input, "50", suffix);
      if (old) {
        std::ofstream(path, std::ios::binary) << "old\r\n";
      } else {
        fs::remove(path);
      }
    }
    const int signal = round % 4 < 2 ? SIGTERM : SIGINT;
    const auto after = std::chrono::microseconds(random() % (duration.count() * 5 / 4 + 1));
    const int status = run(signal, after);
    EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == signal) ||
                (WIFEXITED(status) && WEXITSTATUS(status) == 0))
        << "status " << status;
    const std::vector<std::string> reports = readReports();
    for (std::size_t i = 0; i < reports.size(); ++i) {
      EXPECT_TRUE(reports[i] == complete[i] || reports[i] == (old ? "old\r\n" : "absent"))
          << ReportSuffixes()[i] << " is neither the old report nor the complete new one";
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".lexidrift-"))
          << "a temporary was left after " << after.count() << " us";
    }
  }
  fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(, ReportFaults, testing::Values(Runner::Batch, Runner::InProcess),
                         RunnerName);

}  // namespace
}  // namespace lexidrift::faults
