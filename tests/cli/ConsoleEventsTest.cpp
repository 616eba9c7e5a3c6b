// Windows: the batch command on a console of its own: what it leaves when Ctrl+C comes from
// there in the middle of a run, and its progress line there.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Batch.h"
#include "tests/support/RunProgram.h"
#include "tests/support/SeededRandom.h"
#include "tests/support/TempDir.h"

namespace lexidrift {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;

constexpr const char* kSuffixes[] = {"_LXTYPE.txt", "_LXHAPX.txt", "_LXTYPEDist.txt",
                                     "_LXHAPXDist.txt"};

std::string ReportOrAbsent(const std::string& path) {
  return fs::exists(path) ? ReadFile(path) : "absent";
}

// The names of the run's temporaries in `folder`.
std::vector<std::string> Temporaries(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.starts_with(".lexidrift-")) names.push_back(name);
  }
  return names;
}

// Words of letters, `words` of them at most, to `bytes` bytes.
std::string Words(test::SeededRandom& random, std::size_t bytes, std::uint64_t words) {
  std::string made;
  while (made.size() < bytes) {
    for (std::uint64_t n = random() % words;; n /= 26) {
      made += static_cast<char>('a' + n % 26);
      if (n < 26) break;
    }
    made += ' ';
  }
  return made;
}

std::wstring Wide(const std::string& text) {
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

// Short texts, then a long one in a folder of its own, whose series outgrow the reports' memory
// buffer, then many short ones, all with reports of an earlier run in place; Ctrl+C comes once
// the long text's reports have their temporaries. The run ends as Windows ends a program on
// Ctrl+C, without saying it is done; every report is the earlier one or the complete new one
// (both are there), and no temporary is left.
TEST(ConsoleEvents, CtrlCInTheMiddleOfAReportLeavesEachReportEarlierOrCompleteAndNoTemporary) {
  test::SeededRandom random;
  const TempDir run;
  const TempDir alone;
  fs::create_directory(run.path() / "long");
  fs::create_directory(alone.path() / "long");
  std::vector<std::string> names;
  for (int t = 0; t < 200; ++t) names.push_back(t == 10 ? "long/long" : "t" + std::to_string(t));
  std::vector<std::string> paths;
  for (const std::string& name : names) {
    const std::string content =
        name == "long/long" ? Words(random, 4u << 20, 200000) : Words(random, 24000, 3000);
    paths.push_back(run.Write(name + ".txt", content));
    alone.Write(name + ".txt", content);
  }
  std::vector<std::string> completeRun = {"--lag", "10", "--jobs", "1"};
  for (const std::string& name : names) completeRun.push_back(alone / (name + ".txt"));
  ASSERT_EQ(test::Batch(completeRun).exitStatus, 0);
  for (const std::string& name : names) {
    for (const char* suffix : kSuffixes) run.Write(name + "_10" + suffix, "earlier\r\n");
  }

  bool seen = false;
  int sent = -1;
  test::ProgramOptions options;
  options.timeout = std::chrono::minutes(5);
  options.whileRunning = [&](test::pid_t process) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!(seen = !Temporaries(run.path() / "long").empty()) &&
           std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sent =
        test::RunProgram(LEXIDRIFT_CONSOLE_EVENT, {std::to_string(process), "ctrl-c"}).exitStatus;
  };
  std::vector<std::string> interrupted = {"--lag", "10", "--jobs", "1"};
  interrupted.insert(interrupted.end(), paths.begin(), paths.end());
  const test::ProgramResult result = test::Batch(interrupted, options);
  ASSERT_TRUE(seen) << "the long text's reports never had a temporary";
  ASSERT_EQ(sent, 0) << "Ctrl+C could not be sent to the run's console";
  EXPECT_EQ(static_cast<DWORD>(result.exitStatus), static_cast<DWORD>(STATUS_CONTROL_C_EXIT))
      << result.out << result.err;
  EXPECT_EQ(result.out.find("Done!"), std::string::npos) << result.out;
  int earlier = 0;
  int complete = 0;
  for (const std::string& name : names) {
    for (const char* suffix : kSuffixes) {
      const std::string report = ReportOrAbsent(run / (name + "_10" + suffix));
      if (report == "earlier\r\n") {
        ++earlier;
        continue;
      }
      EXPECT_TRUE(report == ReportOrAbsent(alone / (name + "_10" + suffix)))
          << name << suffix << " is neither the earlier report nor the complete new one";
      ++complete;
    }
  }
  EXPECT_GT(complete, 0) << "no text before the long one has its new reports";
  EXPECT_GT(earlier, 0) << "Ctrl+C came after the run's last report";
  EXPECT_EQ(Temporaries(run.path()), std::vector<std::string>());
  EXPECT_EQ(Temporaries(run.path() / "long"), std::vector<std::string>());
}

}  // namespace
}  // namespace lexidrift

namespace lexidrift {
namespace {

// On a console, the progress line is rewritten in place with carriage returns and spaces, no
// escape sequence (wine's console prints them as text) and no change to the console's mode;
// into a pipe goes no progress line at all.
TEST(ConsoleEvents, TheProgressLineOnAConsoleIsPlainTextRewrittenInPlaceAndNoneGoesIntoAPipe) {
  test::SeededRandom random;
  const TempDir folder;
  std::string list;
  for (int t = 0; t < 200; ++t) {
    list += folder.Write("t" + std::to_string(t) + ".txt", Words(random, 24000, 3000)) + "\n";
  }
  const std::string listPath = folder.Write("list", list);

  // Every standard stream on a console of its own without a window, as in a console window.
  std::wstring line =
      L"\"" + Wide(LEXIDRIFT_BATCH) + L"\" --lag 10 --jobs 1 --list \"" + Wide(listPath) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                               nullptr, nullptr, &startup, &process));
  ::CloseHandle(process.hThread);
  const test::ProgramResult screen =
      test::RunProgram(LEXIDRIFT_CONSOLE_EVENT, {std::to_string(process.dwProcessId), "screen"});
  ASSERT_EQ(::WaitForSingleObject(process.hProcess, 5 * 60 * 1000), WAIT_OBJECT_0);
  DWORD status = 1;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hProcess);
  EXPECT_EQ(status, 0u);
  ASSERT_EQ(screen.exitStatus, 0) << "no whole progress line showed on the console";
  const std::size_t modesEnd = screen.out.find('\n');
  const std::size_t lineEnd = screen.out.find('\n', modesEnd + 1);
  ASSERT_NE(lineEnd, std::string::npos) << screen.out;
  EXPECT_TRUE(std::regex_match(screen.out.substr(modesEnd + 1, lineEnd - modesEnd - 1),
                               std::regex(R"(file \d+ of 200, \d+\.\d MB read, \d+\.\d MB/s)")))
      << screen.out;
  EXPECT_EQ(screen.out.substr(lineEnd + 1), "") << "lines with escapes showed";
  EXPECT_EQ(screen.out.find(' '), modesEnd - 1)
      << "the console's output mode changed: " << screen.out;

  const test::ProgramResult piped = test::Batch({"--lag", "10", "--jobs", "1", "--list", listPath});
  EXPECT_EQ(piped.exitStatus, 0);
  EXPECT_EQ(piped.out, "Done!\n");
  EXPECT_EQ(piped.err, "");
}

}  // namespace
}  // namespace lexidrift
