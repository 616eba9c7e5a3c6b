// Reports that cannot be written: a folder in a report's place, a full disk (a report name that
// links to /dev/full, where every write fails with "No space left on device"), a link to a FIFO,
// which no report is written through (whoever planted it would read the report). The run
// stops at that report and says so; the reports before it stay, the ones after it are not
// written, and the inputs are unchanged.

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <thread>

#include "lexidrift/ReportNames.h"
#include "tests/reference/PlainText.h"
#include "tests/support/RunProgram.h"
#include "tests/support/SeededRandom.h"
#include "tests/support/TempDir.h"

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
    const char* message;                        // what the run says, after the report's path
    bool (*intact)(const std::string& report);  // the obstacle is left as it was
  } const obstacles[] = {
      {"folder", [](const std::string& report) { fs::create_directory(report); },
       "Cannot create file \"%\". Is a directory.",
       [](const std::string& report) { return fs::is_directory(fs::symlink_status(report)); }},
      {"full disk", [](const std::string& report) { fs::create_symlink("/dev/full", report); },
       "Cannot write file \"%\". No space left on device.",
       [](const std::string& report) { return fs::read_symlink(report) == "/dev/full"; }},
      {"FIFO without reader",
       [](const std::string& report) { ASSERT_EQ(::mkfifo(report.c_str(), 0600), 0); },
       "Cannot create file \"%\". No such device or address.",
       [](const std::string& report) { return fs::is_fifo(fs::symlink_status(report)); }},
      {"link to a FIFO",
       [](const std::string& report) {
         ASSERT_EQ(::mkfifo((report + ".fifo").c_str(), 0600), 0);
         fs::create_symlink(report + ".fifo", report);
       },
       "Cannot create file \"%\". It is a FIFO, not a regular file.",
       [](const std::string& report) { return fs::is_fifo(fs::status(report)); }},
      {"link loop",
       [](const std::string& report) {
         fs::create_symlink(report + ".other", report);
         fs::create_symlink(report, report + ".other");
       },
       "Cannot create file \"%\". Too many levels of symbolic links.",
       [](const std::string& report) {
         return fs::read_symlink(report) == report + ".other" &&
                fs::read_symlink(report + ".other") == report;
       }},
      {"loop of three links",
       [](const std::string& report) {
         fs::create_symlink(report + ".b", report);
         fs::create_symlink(report + ".c", report + ".b");
         fs::create_symlink(report, report + ".c");
       },
       "Cannot create file \"%\". Too many levels of symbolic links.",
       [](const std::string& report) {
         return fs::read_symlink(report) == report + ".b" &&
                fs::read_symlink(report + ".b") == report + ".c" &&
                fs::read_symlink(report + ".c") == report;
       }},
  };
  const auto& suffixes = ReportSuffixes();
  for (const Obstacle& obstacle : obstacles) {
    for (std::size_t blocked = 0; blocked < suffixes.size(); ++blocked) {
      SCOPED_TRACE(std::string(obstacle.name) + " in the place of " +
                   std::string(suffixes[blocked]));
      const std::string tag = std::to_string(&obstacle - obstacles) + std::to_string(blocked);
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
      EXPECT_TRUE(obstacle.intact(report)) << "the obstacle was changed";
    }
  }
}

// This machine's name as hidden names hold it: letters, digits and "." kept, "_" for the rest.
std::string HostInNames() {
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  std::string name = std::string(host).substr(0, 64);
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.') c = '_';
  }
  return name;
}

// The batch command killed at random moments, by the signals users and the system send (a closed
// terminal's SIGHUP, SIGQUIT, the out-of-memory killer's SIGKILL): every report is then either
// absent, the old one or the complete new one, and nothing else is left in its folder. SIGKILL
// alone, which no process can catch, may leave one complete new report under its hidden name, if
// it falls between the naming of a replacement and its rename over the old report.
TEST(Interrupted, ReportsAreOldOrCompleteAndNoTemporaryIsLeft) {
  test::SeededRandom random;
  const fs::path folder =
      fs::temp_directory_path() / ("lexidrift-interrupted-" + std::to_string(random.seed()));
  fs::create_directories(folder);
  std::string text;
  for (int i = 0; text.size() < (6 << 20); ++i)
    text += "w" + std::to_string(random() % 50000) + " ";
  const std::string input = (folder / "input.txt").string();
  std::ofstream(input, std::ios::binary) << text;

  pid_t child = 0;
  const auto run = [&](int signal, std::chrono::microseconds after) {
    child = ::fork();
    if (child == 0) {
      const rlimit noCore{1, 1};  // a limit of 1 byte makes no core dump, even through a pipe
      ::setrlimit(RLIMIT_CORE, &noCore);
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

  const int signals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGKILL};
  for (int round = 0; round < 20; ++round) {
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
    const int signal = signals[round / 2 % std::size(signals)];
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
    int hiddenReports = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
#if !defined(LEXIDRIFT_PLATFORM_LINUX)
      // Without unnamed files, a temporary has its hidden name from the start: only a signal that
      // runs no handler leaves it, complete or not.
      if (signal == SIGKILL && name.starts_with(".lexidrift-")) {
        fs::remove(entry.path());
        continue;
      }
#endif
      if (signal == SIGKILL &&
          name.starts_with(".lexidrift-" + HostInNames() + "-" + std::to_string(child) + "-")) {
        const std::string content(ReadWholeFile(entry.path().string()).view());
        EXPECT_NE(std::find(complete.begin(), complete.end(), content), complete.end())
            << name << " is not a complete report";
        ++hiddenReports;
        fs::remove(entry.path());
        continue;
      }
      EXPECT_TRUE(name == "input.txt" || name.starts_with("input_50_"))
          << name << " was left by signal " << signal << " after " << after.count() << " us";
    }
    EXPECT_LE(hiddenReports, 1) << "reports are placed one at a time";
  }
  fs::remove_all(folder);
}

// The signals a run is ended by, caught while eight jobs replace reports: the handler waits for
// the jobs naming a report at that moment, so no hidden name is left however the moments meet
// (before, 14 of 60 such kills left one).
TEST(Interrupted, CaughtSignalsWithEightJobsLeaveNoTemporary) {
  test::SeededRandom random;
  const test::TempDir folder;
  std::string list;
  for (int t = 0; t < 300; ++t) {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "w" + std::to_string(random() % 3000) + " ";
    list += folder.Write("t" + std::to_string(t) + ".txt", text) + "\n";
  }
  const std::string listPath = folder.Write("list", list);
  const auto run = [&](int signal, std::chrono::microseconds after) {
    const pid_t child = ::fork();
    if (child == 0) {
      const int devNull = ::open("/dev/null", O_RDWR);
      ::dup2(devNull, STDOUT_FILENO);
      ::dup2(devNull, STDERR_FILENO);
      ::execl(LEXIDRIFT_BATCH, LEXIDRIFT_BATCH, "--lag", "20", "--jobs", "8", "--list",
              listPath.c_str(), nullptr);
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
  ASSERT_EQ(run(0, {}), 0);  // the reports exist: every later run replaces them
  const int signals[] = {SIGTERM, SIGINT, SIGHUP};
  for (int round = 0; round < 45; ++round) {
    const int signal = signals[round % std::size(signals)];
    const auto after = std::chrono::microseconds(5'000 + random() % 90'000);
    const int status = run(signal, after);
    EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == signal) ||
                (WIFEXITED(status) && WEXITSTATUS(status) == 0))
        << "status " << status;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      const std::string name = entry.path().filename().string();
      if (!name.starts_with(".lexidrift-")) continue;
      ADD_FAILURE() << name << " was left by signal " << signal << " after " << after.count()
                    << " us";
      fs::remove(entry.path());
    }
  }
}

// A report left under its hidden name by a run that SIGKILL ended on this host is removed by the
// next run that writes reports beside it; one of a process that still runs, or of another host
// (a shared folder on NFS), stays.
TEST(Interrupted, HiddenReportsOfDeadProcessesOfThisHostAreRemovedByTheNextRun) {
  const test::TempDir folder;
  const std::string input = folder.Write("input.txt", "a b a c\n");
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);  // a number no process has now
  const std::string host = HostInNames();
  const std::string stale = ".lexidrift-" + host + "-" + std::to_string(gone) + "-7";
  const std::vector<std::string> kept = {
      ".lexidrift-" + host + "-" + std::to_string(::getpid()) + "-1",  // this process runs
      ".lexidrift-" + host + "x-" + std::to_string(gone) + "-1",       // another host's
      ".lexidrift-" + host + "-" + std::to_string(gone) + "-7.txt",    // no name of ours
  };
  folder.Write(stale, "a complete report\r\n");
  for (const std::string& name : kept) folder.Write(name, "someone's\r\n");
  const test::ProgramResult ran = test::RunProgram(LEXIDRIFT_BATCH, {"--lag", "3", "--", input});
  EXPECT_EQ(ran.exitStatus, 0) << ran.err;
  EXPECT_FALSE(fs::exists(folder / stale)) << "the dead process's report was left";
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(folder / name)) << name;
}

// A mount made for a test, undone at its end; none where this process may not mount (not root).
class Mount {
 public:
  Mount(const std::string& source, const std::string& at, const char* type, unsigned long flags,
        const char* options)
      : at_(at), made_(::mount(source.c_str(), at.c_str(), type, flags, options) == 0) {}
  ~Mount() {
    if (made_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;
  bool Made() const { return made_; }

 private:
  std::string at_;
  bool made_;
};

// Fills the file system of `folder` to its last page and its last inode.
void FillFileSystem(const std::string& folder) {
  const std::string chunk(1 << 16, 'x');
  const int filler = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(filler, 0);
  for (std::size_t size = chunk.size(); size > 0; size /= 2) {
    while (::write(filler, chunk.data(), size) == static_cast<ssize_t>(size)) {
    }
  }
  ::close(filler);
  for (int i = 0;; ++i) {
    const int fd =
        ::open((folder + "/inode" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0) break;
    ::close(fd);
  }
}

// `words` words of three letters, from a vocabulary of 500.
std::string Words(int words) {
  std::string text;
  for (int i = 0; i < words; ++i) {
    const int k = static_cast<int>(std::int64_t{i} * 7919 % 500);
    text += {static_cast<char>('a' + k % 26), static_cast<char>('a' + k / 26 % 26), 'x', ' '};
  }
  return text;
}

// Where no temporary can be made beside the reports (here a file system out of inodes), they are
// rewritten in place. On a full disk a report whose new content needs more room than its old one
// fails before its old content is touched; one that fits is written whole, its old tail cut off.
TEST_P(ReportFaults, ReportsRewrittenInPlaceOnAFullDiskAreOldOrNew) {
  const std::string disk = Path("disk");
  fs::create_directory(disk);
  const Mount tmpfs("lexidrift", disk, "tmpfs", 0, "size=1m,nr_inodes=24");
  if (!tmpfs.Made()) GTEST_SKIP() << "a tmpfs needs root";

  struct Case {
    const char* name;
    std::size_t oldSeriesLines;  // of "65535", in each old report
    const char* failingSuffix;   // of the report that fails, or none
  } const cases[] = {
      {"new reports fit in the old ones' room", 20000, nullptr},
      {"a series outgrows the room of its old report", 0, "_LXTYPE.txt"},  // the type series
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = disk + "/" + std::to_string(&c - cases);
    fs::create_directory(folder);
    const std::string input =
        WriteInput("disk/" + std::to_string(&c - cases) + "/input.txt", Words(8000));
    std::map<std::string, std::string> old;
    for (const std::string_view suffix : ReportSuffixes()) {
      std::string bytes = "old\r\n";
      for (std::size_t i = 0; i < c.oldSeriesLines; ++i) bytes += "65535\r\n";
      old[ReportPath(input, "50", suffix)] = bytes;
      std::ofstream(ReportPath(input, "50", suffix), std::ios::binary) << bytes;
    }
    FillFileSystem(folder);

    const RunResult result = Run(RunRequest({input}, "50"));
    if (c.failingSuffix == nullptr) {
      EXPECT_EQ(result.message, "Done!");
      const ReportFigures figures = ExpectConsistentReports(input, "50", 50);
      EXPECT_EQ(figures.trials, 8000u - 50 + 1);
    } else {
      const std::string failing = ReportPath(input, "50", c.failingSuffix);
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_EQ(result.message, "Cannot write file \"" + failing + "\". No space left on device.");
      for (const std::string_view suffix : ReportSuffixes()) {
        const std::string report = ReportPath(input, "50", suffix);
        const bool written = suffix == Report(ReportKind::TypeDistribution).suffix ||
                             suffix == Report(ReportKind::HapaxDistribution).suffix;
        EXPECT_EQ(test::ReadFile(report) == old[report], !written) << report;
      }
    }
    ForgetInput(input);
    fs::remove_all(folder);  // room for the next case
  }
}

// Reports whose name refuses to be replaced, though the file may be written: another user's
// report in a sticky folder, a report that is a mount point. They are rewritten in place.
TEST_P(ReportFaults, AReportThatCannotBeReplacedIsRewrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: another user, a bind mount";
  fs::permissions(Path(""), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  struct Case {
    const char* name;
    bool asNobody;
  } const cases[] = {{"another user's report in a sticky folder", true},
                     {"a report that is a mount point", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.asNobody && GetParam() == Runner::InProcess) continue;  // this process stays root
    const std::string folder = Path(std::to_string(&c - cases));
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::all | fs::perms::sticky_bit);
    const std::string input = WriteInput(std::to_string(&c - cases) + "/input.txt", Words(3000));
    fs::permissions(input, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    std::vector<std::unique_ptr<Mount>> mounts;
    for (const std::string_view suffix : ReportSuffixes()) {
      const std::string report = ReportPath(input, "20", suffix);
      std::ofstream(report, std::ios::binary) << "old\r\n";
      fs::permissions(report, fs::perms::owner_read | fs::perms::owner_write |
                                  fs::perms::group_read | fs::perms::group_write |
                                  fs::perms::others_read | fs::perms::others_write);
      if (!c.asNobody) {
        const std::string source = Path(std::to_string(&c - cases) + std::string(suffix));
        std::ofstream(source, std::ios::binary) << "old\r\n";
        mounts.push_back(std::make_unique<Mount>(source, report, nullptr, MS_BIND, nullptr));
        ASSERT_TRUE(mounts.back()->Made());
      }
    }
    RunRequest request({input}, "20");
    request.asNobody = c.asNobody;
    const RunResult result = Run(request);
    EXPECT_EQ(result.message, "Done!");
    EXPECT_EQ(ExpectConsistentReports(input, "20", 20).trials, 3000u - 20 + 1);
  }
}

// In a folder the user cannot write, the message gives that reason, whatever TMPDIR says: for the
// first report, and for a series whose lines outgrow memory where its distributions exist and
// may be written.
TEST_P(ReportFaults, AFolderThatCannotBeWrittenIsTheReasonGiven) {
  if (GetParam() == Runner::InProcess || ::geteuid() != 0) {
    GTEST_SKIP() << "runs the batch command as another user";
  }
  fs::permissions(Path(""), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  struct Case {
    const char* name;
    int words;
    bool distributionsExist;
    ReportKind failing;
  } const cases[] = {
      {"no report yet", 3000, false, ReportKind::TypeDistribution},
      {"long series, distributions writable", 400000, true, ReportKind::TypeSeries},
  };
  for (const Case& c : cases) {
    const std::string input = WriteInput(std::to_string(&c - cases) + ".txt", Words(c.words));
    fs::permissions(input, fs::perms::owner_read | fs::perms::others_read);
    for (const ReportKind kind : {ReportKind::TypeDistribution, ReportKind::HapaxDistribution}) {
      if (!c.distributionsExist) continue;
      const std::string report = ReportPath(input, "20", Report(kind).suffix);
      std::ofstream(report, std::ios::binary) << "old\r\n";
      fs::permissions(report, fs::perms::owner_read | fs::perms::owner_write |
                                  fs::perms::others_read | fs::perms::others_write);
    }
    for (const char* tmpdir : {"", "/tmp", "/nonexistent-lexidrift-folder"}) {
      SCOPED_TRACE(std::string(c.name) + ", TMPDIR=" + tmpdir);
      RunRequest request({input}, "20");
      request.asNobody = true;
      if (*tmpdir != '\0') request.environment = {std::string("TMPDIR=") + tmpdir};
      const RunResult result = Run(request);
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_EQ(result.message, "Cannot create file \"" +
                                    ReportPath(input, "20", Report(c.failing).suffix) +
                                    "\". Permission denied.");
    }
  }
}

#ifdef LEXIDRIFT_FAILING_FS
// The file system of tests/faults/FailingFs.cpp mounted at `folder` for as long as it lives,
// its writes failing with `error` once `allowed` bytes went into a file after its room was
// reserved; names that start with "." may be made if `hidden`. It makes no file without a name.
// Not mounted (Mounted() false) where the system allows no such file system.
class FailingFs {
 public:
  FailingFs(const std::string& folder, long long allowed, int error, bool hidden = false)
      : folder_(folder) {
    fs::create_directory(folder);
    const struct stat before = Stat(folder);
    child_ = ::fork();
    if (child_ == 0) {
      const int devNull = ::open("/dev/null", O_RDWR);
      ::dup2(devNull, STDERR_FILENO);
      ::execl(LEXIDRIFT_FAILING_FS, LEXIDRIFT_FAILING_FS, folder.c_str(),
              std::to_string(allowed).c_str(), std::to_string(error).c_str(),
              hidden ? "hidden" : "", nullptr);
      ::_exit(127);
    }
    for (int i = 0; i < 500 && !mounted_; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      mounted_ = Stat(folder).st_dev != before.st_dev;
      if (::waitpid(child_, nullptr, WNOHANG) == child_) {
        child_ = -1;
        break;
      }
    }
  }
  ~FailingFs() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    if (child_ > 0) ::waitpid(child_, nullptr, 0);
  }
  FailingFs(const FailingFs&) = delete;
  FailingFs& operator=(const FailingFs&) = delete;
  bool Mounted() const { return mounted_; }

 private:
  static struct stat Stat(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info;
  }
  std::string folder_;
  pid_t child_ = -1;
  bool mounted_ = false;
};
#endif

// A report rewritten in place (no temporary can be made beside it) whose writes fail after its
// room was reserved, as a failing disk (EIO) or a full copy-on-write file system (ENOSPC) makes
// them: where nothing of the old report was overwritten yet, it stays whole, its reserved room
// given back; after that, the message says the report is damaged.
TEST_P(ReportFaults, AWriteErrorAfterTheReservationKeepsTheOldReportOrSaysItIsDamaged) {
#ifndef LEXIDRIFT_FAILING_FS
  GTEST_SKIP() << "built without libfuse3 (libfuse3-dev), which the failing file system needs";
#else
  if (::geteuid() != 0 || !fs::exists("/dev/fuse")) GTEST_SKIP() << "needs root and /dev/fuse";
  struct Case {
    const char* name;
    long long allowed;
    int error;
    const char* reason;  // after the report's name
    bool kept;           // the old report is whole
  } const cases[] = {
      {"EIO at the first write", 0, EIO, "Input/output error.", true},
      {"ENOSPC at the first write", 0, ENOSPC, "No space left on device.", true},
      {"EIO after ten bytes", 10, EIO,
       "Input/output error. It is left damaged: partly new, partly old.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FailingFs mount(Path("mount" + std::to_string(&c - cases)), c.allowed, c.error);
    ASSERT_TRUE(mount.Mounted()) << "the failing file system could not be mounted";
    const std::string input = WriteInput("mount" + std::to_string(&c - cases) + "/in.txt", kText);
    for (const std::string_view suffix : ReportSuffixes()) {
      std::ofstream(ReportPath(input, "3", suffix), std::ios::binary) << "old\r\n";
    }
    const std::string report = ReportPath(input, "3", ReportSuffixes()[0]);
    const RunResult result = Run(RunRequest({input}, "3"));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_FALSE(result.saidDone);
    EXPECT_EQ(result.message, "Cannot write file \"" + report + "\". " + c.reason);
    const std::string after = test::ReadFile(report);
    if (c.kept) {
      EXPECT_EQ(after, "old\r\n") << "the old report is not whole";
    } else {
      EXPECT_TRUE(after.starts_with("Number of ")) << "the report was not rewritten at all";
    }
    for (std::size_t i = 1; i < ReportSuffixes().size(); ++i) {
      EXPECT_EQ(test::ReadFile(ReportPath(input, "3", ReportSuffixes()[i])), "old\r\n");
    }
    ForgetInput(input);
  }
#endif
}

// Where no file can be made without a name (NFS, SMB, sshfs and other FUSE mounts, vfat), in the
// reports' folder and in the system's temp folder alike, a text whose series outgrow memory
// (1 MiB) keeps them in a file named for a moment, as reports are made there.
TEST_P(ReportFaults, SeriesBeyondMemoryNeedNoFilesWithoutAName) {
#ifndef LEXIDRIFT_FAILING_FS
  GTEST_SKIP() << "built without libfuse3 (libfuse3-dev), which the file system needs";
#else
  if (::geteuid() != 0 || !fs::exists("/dev/fuse")) GTEST_SKIP() << "needs root and /dev/fuse";
  if (GetParam() == Runner::InProcess) GTEST_SKIP() << "a process reads TMPDIR once";
  const std::string folder = Path("mount");
  const FailingFs mount(folder, 1LL << 40, EIO, true);
  ASSERT_TRUE(mount.Mounted()) << "the file system could not be mounted";
  std::string text;
  for (std::uint64_t i = 0; i < 400'000; ++i) text += "w" + std::to_string(i * 7919 % 50'000) + " ";
  const std::string input = WriteInput("mount/big.txt", text);
  RunRequest request({input}, "100");
  request.environment = {"TMPDIR=" + folder};
  const RunResult result = Run(request);
  EXPECT_EQ(result.message, "Done!");
  const ReportFigures figures = ExpectConsistentReports(input, "100", 100);
  EXPECT_EQ(figures.trials, 400'000u - 99);
  EXPECT_GT(fs::file_size(ReportPath(input, "100", "_LXTYPE.txt")), std::uintmax_t{1} << 20);
  for (const auto& entry : fs::directory_iterator(folder)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path() << " left";
  }
  ForgetInput(input);
#endif
}

INSTANTIATE_TEST_SUITE_P(, ReportFaults, testing::Values(Runner::Batch, Runner::InProcess),
                         RunnerName);

}  // namespace
}  // namespace lexidrift::faults
