// Inputs that are not what the list promised: changed after the check, not regular files,
// binary. Each run ends as it should and loses nothing: earlier reports stay, inputs unchanged.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "core/ProcessingRun.h"
#include "tests/faults/FaultHarness.h"

namespace lexidrift::faults {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kText = "the cat saw the dog and the cat ran\n";

void ExpectNoReports(const std::string& input, std::string_view lagText) {
  for (const std::string_view suffix : ReportSuffixes()) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(ReportPath(input, lagText, suffix))))
        << ReportPath(input, lagText, suffix);
  }
}

using InputFaults = FaultTest;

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
    const std::string first = WriteInput("first" + std::to_string(n) + ".txt", kText);
    const std::string second = WriteInput("second" + std::to_string(n) + ".txt", kText);
    const std::string third = WriteInput("third" + std::to_string(n++) + ".txt", kText);
    RunRequest request({first, second, third}, "4");
    request.afterFirstText = [&] {
      ForgetInput(second);
      c.change(second);
    };
    const RunResult result = Run(request);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_FALSE(result.saidDone);
    EXPECT_EQ(result.message, "Cannot open file \"" + second + "\". " + c.reason + ".");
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
  for (int mode = 0; mode < 5; ++mode) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    const RunResult result = Run(RunRequest({inputs[0], inputs[1]}, "7", mode));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.message, "Done!");
    EXPECT_GT(ExpectConsistentReports(inputs[0], "7", 7).trials, 0u);
    ExpectConsistentReports(inputs[1], "7", 7);
  }
}

INSTANTIATE_TEST_SUITE_P(, InputFaults, testing::Values(Runner::Batch, Runner::InProcess),
                         RunnerName);

}  // namespace
}  // namespace lexidrift::faults
