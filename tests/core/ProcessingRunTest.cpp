/*
 * Runs the whole processing of a list of text files in a temporary folder and checks what it
 * leaves behind: the outcome, the list as edited in place, the messages sent to the caller, and
 * the report files with their exact bytes. Most tests write small inputs, call ProcessingRun
 * through the fixture and compare with values worked out by hand. Subclasses of the recording
 * messages act from inside the run, cancelling it, refusing it or changing an input at a chosen
 * moment. Tests that depend on permissions or process limits run their body in a child process
 * under another user. The size notice, the usable core count and the error text are checked by
 * calling their functions directly.
 */
#include "lexidrift/ProcessingRun.h"
#include "lexidrift/UsableCores.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/FileList.h"
#include "core/RunState.h"
#include "lexidrift/InputModes.h"
#include "tests/support/CoresAtMost.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/TempDir.h"

namespace lexidrift {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::RecordingMessages;
using test::TempDir;
using Strings = std::vector<std::string>;

// The lag is passed twice: lagSize sets the length of the windows, lagText only goes into the
// report names. A test that changes one must change the other, or the reports land under a name it
// does not look for.
RunSettings Settings(int modeIndex = 0, std::int32_t lag = 2, std::string lagText = "2") {
  RunSettings settings;
  settings.modeIndex = modeIndex;
  settings.lagSize = lag;
  settings.lagText = std::move(lagText);
  return settings;
}

// Googletest builds a new fixture for each test, so folder and recorder start empty there. Within
// one test the recorder keeps adding up, which is why loops clear messages.shown before each case.
class ProcessingRunTest : public ::testing::Test {
 protected:
  // The list is taken by reference because the run deletes its empty lines in place, and the tests
  // look at what is left.
  RunOutcome Run(Strings& list, const RunSettings& settings) {
    return ProcessingRun(list, settings, messages);
  }
  TempDir dir;
  RecordingMessages messages;
};

TEST_F(ProcessingRunTest, ProcessesTheListInOrderAndSaysDone) {
  const std::string a = dir.Write("a.txt", "one two one");
  const std::string b = dir.Write("b.txt", "x\r\ny");
  // Empty lines stand first, side by side and last, so a deletion that skips the line after a
  // removed one would show.
  Strings list = {"", a, "", "", b, a, ""};
  EXPECT_EQ(Run(list, Settings()), RunOutcome::Done);
  EXPECT_EQ(list, (Strings{a, b, a}));  // empty lines deleted, the duplicate kept
  EXPECT_EQ(messages.shown, Strings{"message: Done!"});
  EXPECT_EQ(messages.finished, (Strings{a, b, a}));
  // Told once checked: three texts of 11, 4 and 11 bytes.
  EXPECT_EQ(messages.runs, (std::vector<std::pair<std::size_t, std::uint64_t>>{{3, 26}}));
  // Index 1 is b.txt: the line break in "x\r\ny" separates words just as a space does, giving two.
  EXPECT_EQ(messages.summaries[1].words, 2u);
  // With L = 2, "one two one" has the windows "one two" and "two one", each of two types, hence
  // two lines of 2. "x y" has a single window, with two words that occur once, hence one line.
  EXPECT_EQ(ReadFile(dir / "a_2_LXTYPE.txt"), "2\r\n2\r\n");
  EXPECT_EQ(ReadFile(dir / "b_2_LXHAPX.txt"), "2\r\n");
}

TEST_F(ProcessingRunTest, AMissingFileStopsTheRunBeforeAnyWork) {
  const std::string a = dir.Write("a.txt", "one two");
  const std::string b = dir.Write("b.txt", "one two");
  const std::string folder = dir / "folder";
  fs::create_directory(folder);
  const std::string underAFile = a + "/x.txt";
  struct Case {
    const char* name;
    std::string missing;
  } const cases[] = {
      {"no such file", dir / "missing.txt"},
      {"a folder", folder},
      {"a line of spaces", "   "},
      {"a path under a regular file", underAFile},
      {"a path with a trailing space", a + " "},
      {"a device", "/dev/null"},
  };
  // Both a and b are good files listed ahead of the missing one, so the absence of their reports
  // shows that the whole list is checked before the first text is processed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.shown.clear();
    Strings list = {a, "", b, c.missing, "", "unexamined"};
    EXPECT_EQ(Run(list, Settings()), RunOutcome::MissingFile);
    // The path is quoted exactly as listed: the line of spaces and the trailing space are neither
    // trimmed nor taken for an empty line.
    EXPECT_EQ(messages.shown, Strings{"message: The file \"" + c.missing +
                                      "\" does not exist! The procedure will be terminated."});
    // Empty lines before the missing one are gone; the rest was never examined.
    EXPECT_EQ(list, (Strings{a, b, c.missing, "", "unexamined"}));
    EXPECT_EQ(dir.FileNames(), (Strings{"a.txt", "b.txt", "folder"}));
  }
}

TEST_F(ProcessingRunTest, EmptyListsAndOtherModeIndexesProcessNothing) {
  const std::string a = dir.Write("a.txt", "one two");
  struct Case {
    const char* name;
    Strings list;
    int modeIndex;
    Strings after;
  } const cases[] = {
      {"an empty list", {}, 0, {}},
      {"only empty lines", {"", "", ""}, 0, {}},
      {"no mode selected", {a, ""}, -1, {a}},
      {"a mode index past the last", {a}, static_cast<int>(kInputModes.size()), {a}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.shown.clear();
    // The cases are const and the run edits its list, so it works on a copy.
    Strings list = c.list;
    // An index of -1 and one equal to the number of modes, the first past the end, both count as
    // no mode: nothing is processed, yet the outcome is Done and the message is shown.
    EXPECT_EQ(Run(list, Settings(c.modeIndex)), RunOutcome::Done);
    EXPECT_EQ(list, c.after);
    EXPECT_EQ(messages.shown, Strings{"message: Done!"});
    EXPECT_EQ(dir.FileNames(), Strings{"a.txt"});
  }
  // Without a mode the list is still checked.
  Strings list = {dir / "missing.txt"};
  EXPECT_EQ(Run(list, Settings(-1)), RunOutcome::MissingFile);
}

TEST_F(ProcessingRunTest, ALagSizeBelowOneIsRefusedBeforeTheListIsExamined) {
  const std::string a = dir.Write("a.txt", "one two");
  for (const std::int32_t lag : {0, -1, INT32_MIN}) {
    messages.shown.clear();
    // This list would give itself away if it were looked at: the leading empty line would be
    // deleted and "missing" would end the run as MissingFile. It must come back unchanged with
    // LagRefused.
    Strings list = {"", a, "missing"};
    EXPECT_EQ(Run(list, Settings(0, lag, std::to_string(lag))), RunOutcome::LagRefused);
    EXPECT_EQ(list, (Strings{"", a, "missing"}));
    EXPECT_EQ(messages.shown,
              Strings{"message: The lag size must be a whole number of at least 1."});
  }
  EXPECT_EQ(dir.FileNames(), Strings{"a.txt"});
}

TEST_F(ProcessingRunTest, TheLagTextNamesTheReportsVerbatim) {
  const std::string a = dir.Write("a.txt", "one two three");
  Strings list = {a};
  // The number 2 sets the windows while "+02" is copied into the name unchanged, so the three
  // words still give two windows of two types.
  EXPECT_EQ(Run(list, Settings(0, 2, "+02")), RunOutcome::Done);
  EXPECT_EQ(ReadFile(dir / "a_+02_LXTYPE.txt"), "2\r\n2\r\n");
}

// Files whose paths differ only in their last four characters write the same reports, the
// later's replacing the earlier's; the caller hears of each pair before the first text. The
// same file listed twice, or a run that writes no reports, replaces nothing.
TEST_F(ProcessingRunTest, ReportsReplacedWithinTheRunAreToldBeforeTheFirstText) {
  const std::string txt = dir.Write("a.txt", "one two one");
  const std::string dat = dir.Write("a.dat", "x y z w");
  const std::string other = dir.Write("b.txt", "b b");
  const std::string report = dir / "a_2_LXTYPEDist.txt";
  // Going through the list, a.txt is replaced by a.dat and a.dat by the next a.txt, which makes
  // two pairs. The last a.txt follows itself and adds none, and b.txt shares its reports with no
  // other file.
  Strings list = {txt, other, dat, txt, txt};
  // Called after a text is done, the first time after a.txt: both pairs must be known by then,
  // including the one whose files are still to come.
  messages.afterText = [&](const std::string&) { EXPECT_EQ(messages.replaced.size(), 2u); };
  EXPECT_EQ(Run(list, Settings()), RunOutcome::Done);
  EXPECT_EQ(messages.replaced,
            (Strings{txt + " by " + dat + ": " + report, dat + " by " + txt + ": " + report}));
  // The four words of a.dat would have given three windows and so three lines; two lines show that
  // a.txt wrote last.
  EXPECT_EQ(ReadFile(dir / "a_2_LXTYPE.txt"), "2\r\n2\r\n");  // the last text's
  EXPECT_EQ(messages.shown, Strings{"message: Done!"});

  RunSettings noReports = Settings();
  noReports.writeReports = false;
  // The first pair lists the same file twice with another between them; the second lists two files
  // that would share reports, but with reports turned off.
  for (const auto& [settings, listed] :
       {std::pair{Settings(), Strings{txt, other, txt}}, std::pair{noReports, Strings{txt, dat}}}) {
    // A recorder of its own, since the fixture's still holds the two pairs of the run above.
    RecordingMessages quiet;
    Strings again = listed;
    EXPECT_EQ(ProcessingRun(again, settings, quiet), RunOutcome::Done);
    EXPECT_EQ(quiet.replaced, Strings{});
  }
}

TEST_F(ProcessingRunTest, AnInputRemovedAfterTheCheckEndsTheRunWithAnError) {
  const std::string a = dir.Write("a.txt", "one two");
  const std::string b = dir.Write("b.txt", "one two");
  // Removes b.txt between the check of the list, which it passed, and its opening as the second
  // text. This is why the outcome is Failed with an open error and not MissingFile.
  messages.afterText = [&](const std::string&) { fs::remove(b); };
  Strings list = {a, b};
  EXPECT_EQ(Run(list, Settings()), RunOutcome::Failed);
  EXPECT_EQ(messages.shown,
            Strings{"error: Cannot open file \"" + b + "\". No such file or directory."});
  // The first file's reports stay.
  EXPECT_EQ(dir.FileNames(), (Strings{"a.txt", "a_2_LXHAPX.txt", "a_2_LXHAPXDist.txt",
                                      "a_2_LXTYPE.txt", "a_2_LXTYPEDist.txt"}));
}

TEST_F(ProcessingRunTest, AReportNameTakenByAFolderEndsTheRunWithAnError) {
  const std::string a = dir.Write("a.txt", "one two");
  const std::string b = dir.Write("b.txt", "one two");
  // A folder under the report's name cannot be replaced by a file, so putting that report in place
  // fails even for root.
  fs::create_directory(dir / "b_2_LXTYPE.txt");
  Strings list = {a, b};
  EXPECT_EQ(Run(list, Settings()), RunOutcome::Failed);
  EXPECT_EQ(messages.shown, Strings{"error: Cannot create file \"" + (dir / "b_2_LXTYPE.txt") +
                                    "\". Is a directory."});
  EXPECT_EQ(messages.finished, Strings{a});
  // Reports are put in place one after another: LXHAPXDist comes before LXTYPE and stays when that
  // fails, and LXHAPX would have come after it.
  EXPECT_TRUE(fs::exists(dir / "b_2_LXHAPXDist.txt"));
  EXPECT_FALSE(fs::exists(dir / "b_2_LXHAPX.txt"));
  EXPECT_EQ(ReadFile(a), "one two");
}

TEST_F(ProcessingRunTest, AFullDiskIsAnErrorNeverDone) {
  const std::string a = dir.Write("a.txt", "one two");
  // Every write to /dev/full fails for lack of space, so a link to it under a report's name acts
  // as a full disk. The error names the report, not the link's target.
  fs::create_symlink("/dev/full", dir / "a_2_LXTYPEDist.txt");
  Strings list = {a};
  EXPECT_EQ(Run(list, Settings()), RunOutcome::Failed);
  EXPECT_EQ(messages.shown, Strings{"error: Cannot write file \"" + (dir / "a_2_LXTYPEDist.txt") +
                                    "\". No space left on device."});
}

TEST_F(ProcessingRunTest, CaseSensitivityIsAnInput) {
  const std::string a = dir.Write("a.txt", "The the THE");
  RunSettings settings = Settings(0, 3, "3");
  Strings list = {a};
  // The list can be used again, as it holds no empty lines to lose. The second run replaces the
  // report of the first: a single window of three words has 3 types with case kept and 1 with case
  // ignored.
  Run(list, settings);
  EXPECT_EQ(ReadFile(dir / "a_3_LXTYPE.txt"), "3\r\n");
  settings.caseSensitive = false;
  Run(list, settings);
  EXPECT_EQ(ReadFile(dir / "a_3_LXTYPE.txt"), "1\r\n");
}

TEST_F(ProcessingRunTest, CancelStopsBeforeTheNextFileWithNoMessage) {
  // Cancelled once the first text is finished: its reports are whole, the second's absent.
  class CancellingMessages : public RecordingMessages {
   public:
    void FileStarted(const std::string& path, std::size_t index, std::size_t count,
                     std::uint64_t bytes) override {
      started.push_back(path + " " + std::to_string(index) + "/" + std::to_string(count) + " " +
                        std::to_string(bytes));
    }
    // Turns true as soon as one text is recorded as finished, so the run has to ask again between
    // two texts to notice it.
    bool CancelRequested() override { return !finished.empty(); }
    Strings started;
  } cancelling;
  const std::string a = dir.Write("a.txt", "one two one");
  const std::string b = dir.Write("b.txt", "x y");
  Strings list = {a, b};
  EXPECT_EQ(ProcessingRun(list, Settings(), cancelling), RunOutcome::Cancelled);
  // The index counts from 0 and 11 is the size of "one two one" in bytes. A second entry would
  // mean that b.txt was begun after the cancel.
  EXPECT_EQ(cancelling.started, Strings{a + " 0/2 11"});
  EXPECT_TRUE(cancelling.shown.empty());
  EXPECT_EQ(ReadFile(dir / "a_2_LXHAPX.txt"), "2\r\n2\r\n");
  EXPECT_FALSE(fs::exists(dir / "b_2_LXTYPEDist.txt"));
}

TEST_F(ProcessingRunTest, CancelWhileATextIsReadLeavesItsOldReportsAndNoTemporary) {
  class CancellingMessages : public RecordingMessages {
   public:
    // Receives the running total of the text and not the size of the last piece, as the expected
    // 8, 16, 24 show.
    void BytesRead(std::uint64_t bytes) override { read.push_back(bytes); }
    bool CancelRequested() override { return read.size() >= 3; }
    std::vector<std::uint64_t> read;
  } cancelling;
  const std::string a = dir.Write("a.txt", "one two three four five six seven eight nine ten");
  const std::string old = dir.Write("a_2_LXTYPE.txt", "old\r\n");
  RunSettings settings = Settings();
  // The text has 48 bytes, so pieces of 8 make six reads. Cancelling after the third leaves half
  // of it unread, and a run that asked only between texts would read on to 48.
  settings.pieceBytes = 8;
  Strings list = {a};
  EXPECT_EQ(ProcessingRun(list, settings, cancelling), RunOutcome::Cancelled);
  EXPECT_EQ(cancelling.read, (std::vector<std::uint64_t>{8, 16, 24}));
  EXPECT_TRUE(cancelling.shown.empty());
  EXPECT_EQ(ReadFile(old), "old\r\n");
  // Besides the input only the old report is left, so neither a new report nor a temporary file
  // survives the cancel.
  EXPECT_EQ(dir.FileNames(), (Strings{"a.txt", "a_2_LXTYPE.txt"}));
}

TEST_F(ProcessingRunTest, CancelWhileTheDistributionsAreWrittenLeavesNoReportOfTheText) {
  // L = 30,000,000: two distributions of 90 MB for a text of three words. Cancelled once the
  // first has begun to fill a temporary in the folder (named, or open without a name), the run
  // stops within it: the old report stays, no other report and no temporary is left.
  class CancellingMessages : public RecordingMessages {
   public:
    explicit CancellingMessages(const fs::path& folder) : folder_(folder) {}
    bool CancelRequested() override {
      // Looks through this process's own open files, because a temporary opened without a name
      // does not appear in a listing of the folder.
      for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        // A descriptor may be closed between being listed and being read, so errors are collected
        // here and that entry is passed over instead of throwing.
        std::error_code error;
        const std::string file = fs::read_symlink(entry.path(), error).string();
        // The input lies in the same folder and may be open too, so the path must also end in "
        // (deleted)", as Linux shows a file without a name, or carry the temporary's prefix. On
        // failure file_size returns the largest value, which is above 0, so the error has to be
        // tested after it.
        if (!error && file.starts_with(folder_.string() + "/") &&
            fs::file_size(entry.path(), error) > 0 && !error &&
            (file.ends_with(" (deleted)") || file.find("/.lexidrift-") != std::string::npos)) {
          return true;
        }
      }
      return false;
    }

   private:
    fs::path folder_;
  } cancelling(dir.path());
  const std::string a = dir.Write("a.txt", "one two three");
  const std::string old = dir.Write("a_30000000_LXTYPEDist.txt", "old\r\n");
  Strings list = {a};
  // The lag text must spell 30000000 for the run's first distribution to have the name of the old
  // report written above.
  EXPECT_EQ(ProcessingRun(list, Settings(0, 30'000'000, "30000000"), cancelling),
            RunOutcome::Cancelled);
  EXPECT_TRUE(cancelling.shown.empty());
  EXPECT_TRUE(cancelling.finished.empty());
  EXPECT_EQ(ReadFile(old), "old\r\n");
  EXPECT_EQ(dir.FileNames(), (Strings{"a.txt", "a_30000000_LXTYPEDist.txt"}));
}

TEST(LargeReports, AreAnnouncedFromOneGigabyteInAll) {
  struct Case {
    std::size_t texts;
    std::int32_t lag;
    const char* notice;  // nullptr: none
  };
  // The size is reckoned as texts x 2 distributions x (L + 1) lines x 3 bytes, the length of
  // "0\r\n". For L = 166,666,666 that is 6 x 166,666,667 = 1,000,000,002 bytes, just enough for a
  // notice; three texts at L = 100,000,000 give 18 x 100,000,001, or 1.8 GB. The largest case
  // passes what 32 bits can hold.
  const Case cases[] = {
      {1, 2'000'000'000,
       "The distribution reports will take 12.0 GB: two for the text, of L + 1 = 2000000001 "
       "lines each."},
      {1, 166'666'665, nullptr},  // 6 x 166,666,666 bytes: just under 1 GB
      {1, 166'666'666,
       "The distribution reports will take 1.0 GB: two for the text, of L + 1 = 166666667 "
       "lines each."},
      {3, 100'000'000,
       "The distribution reports will take 1.8 GB: two for each of the 3 texts, of L + 1 = "
       "100000001 lines each."},
      {0, 2'000'000'000, nullptr},
      {2, 100, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.texts) + " texts, L = " + std::to_string(c.lag));
    const std::optional<std::string> notice = LargeReportsNotice(c.texts, c.lag);
    // An absent notice becomes "none" on both sides, so a mismatch prints readable text and no
    // string is built from a null pointer.
    EXPECT_EQ(notice.value_or("none"), c.notice ? c.notice : "none");
  }
}

TEST_F(ProcessingRunTest, LargeReportsAreAskedAboutOnceAfterTheCheckAndNoEndsTheRun) {
  class RefusingMessages : public RecordingMessages {
   public:
    // Answering false ends the run as Cancelled. Each question is recorded, so a second one, say
    // one per text, would show in the comparison below.
    bool GoOnWithLargeReports(const std::string& notice) override {
      asked.push_back(notice);
      return false;
    }
    void FileStarted(const std::string& path, std::size_t, std::size_t, std::uint64_t) override {
      started.push_back(path);
    }
    Strings asked;
    Strings started;
  } refusing;
  const std::string a = dir.Write("a.txt", "one two");
  // The empty line must not be counted but the repeated file must, so the notice speaks of 2
  // texts.
  Strings list = {a, "", a};
  EXPECT_EQ(ProcessingRun(list, Settings(0, 200'000'000, "200000000"), refusing),
            RunOutcome::Cancelled);
  EXPECT_EQ(list, (Strings{a, a}));  // checked first
  // Two texts at this lag come to 12 x 200,000,001 bytes, about 2.4 GB, so the notice exists and
  // may be dereferenced.
  EXPECT_EQ(refusing.asked, Strings{*LargeReportsNotice(2, 200'000'000)});
  EXPECT_TRUE(refusing.started.empty());
  EXPECT_TRUE(refusing.shown.empty());
  EXPECT_EQ(dir.FileNames(), Strings{"a.txt"});

  // A missing file is told before any question.
  Strings missing = {a, dir / "missing.txt"};
  refusing.asked.clear();
  EXPECT_EQ(ProcessingRun(missing, Settings(0, 200'000'000, "200000000"), refusing),
            RunOutcome::MissingFile);
  EXPECT_TRUE(refusing.asked.empty());
}

TEST_F(ProcessingRunTest, AGrowingInputIsReadToItsSizeWhenOpenedAndThenRefused) {
  // The text grows once it is open: what comes after is not read, and the run says the text
  // changed. A file of size 0 (as /proc makes them) is read to its end, unless it grows.
  class GrowingMessages : public RecordingMessages {
   public:
    void FileStarted(const std::string& path, std::size_t, std::size_t, std::uint64_t) override {
      // The stream is a temporary that is closed at the end of this statement, so the added bytes
      // are in the file before the run reads on.
      std::ofstream(path, std::ios::binary | std::ios::app) << " three four five";
    }
    void BytesRead(std::uint64_t bytes) override { read.push_back(bytes); }
    std::vector<std::uint64_t> read;
  };
  // Sizes 7 and 0 take different paths: the first is read up to its known size, the second has no
  // size to stop at and is refused because it turns out to hold something.
  for (const std::string_view text : {std::string_view("one two"), std::string_view()}) {
    SCOPED_TRACE(testing::Message() << "size " << text.size());
    GrowingMessages growing;
    const std::string a = dir.Write("a.txt", text);
    Strings list = {a};
    EXPECT_EQ(ProcessingRun(list, Settings(), growing), RunOutcome::Failed);
    EXPECT_EQ(growing.shown, Strings{"error: Cannot read file \"" + a +
                                     "\". The file changed while it was read."});
    // The totals reported must stay within the size at opening, so for the empty text not even one
    // added byte may be announced.
    for (const std::uint64_t bytes : growing.read) EXPECT_LE(bytes, text.size());
    EXPECT_FALSE(fs::exists(dir / "a_2_LXTYPE.txt"));
  }
}

#if !defined(_WIN32)  // users, permission bits, process limits: POSIX's
// Runs `body` in a child process as the unprivileged user nobody, with at most `processes`
// processes of that user; returns its exit status, or -1 when this process cannot change user.
int AsNobody(const std::function<int()>& body, rlim_t processes = RLIM_INFINITY) {
  // Only root can switch to another user. The -1 cannot be mistaken for an exit status, which is 0
  // to 255, and callers turn it into a skipped test.
  if (::getuid() != 0) return -1;
  // The child works on a copy of this process's memory, so messages recorded there and failed
  // expectations never reach the parent. The body must compare for itself and answer through its
  // exit status.
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit limit{processes, processes};
    // The group is changed before the user, because once root is given up the group can no longer
    // be changed. Any failure here ends the child with 100, which no body returns.
    if ((processes != RLIM_INFINITY && ::setrlimit(RLIMIT_NPROC, &limit) != 0) ||
        ::setgid(65534) != 0 || ::setuid(65534) != 0) {
      ::_exit(100);
    }
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed by a signal has no exit status; 200 stands for that and fails the callers'
  // comparison with 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

TEST_F(ProcessingRunTest, ALinkToAFileThatCannotBeReadIsNoExistingFile) {
  // Opens the folder to everyone, so that the other user could write reports there and only the
  // unreadable file can stop the run.
  fs::permissions(dir.path(), fs::perms::all);
  const std::string a = dir.Write("a.txt", "one two");
  const std::string secret = dir.Write("secret.txt", "one two");
  // Root reads a file whatever its permission bits say, so taking them all away has an effect only
  // in the child.
  fs::permissions(secret, fs::perms::none);
  const std::string link = dir / "link.txt";
  fs::create_symlink(secret, link);
  const int status = AsNobody([&] {
    Strings list = {a, link};
    const RunOutcome outcome = ProcessingRun(list, Settings(), messages);
    // The message must name the link as listed and not the file it points to.
    return outcome == RunOutcome::MissingFile &&
                   messages.shown == Strings{"message: " + MissingFileMessage(link)}
               ? 0
               : 1;
  });
  if (status == -1) GTEST_SKIP() << "needs root to run as another user";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(dir.FileNames(), (Strings{"a.txt", "link.txt", "secret.txt"}));
}

TEST_F(ProcessingRunTest, AReplacedReportKeepsItsModeAndAReadOnlyOneIsRefused) {
  fs::permissions(dir.path(), fs::perms::all);
  const std::string a = dir.Write("a.txt", "one two one");
  const std::string typeDist = dir.Write("a_2_LXTYPEDist.txt", "old\r\n");
  const std::string hapaxDist = dir.Write("a_2_LXHAPXDist.txt", "old\r\n");
  const std::string typeSeries = dir.Write("a_2_LXTYPE.txt", "old\r\n");
  // Lets other users write, while the mode below it does not; the second run depends on this
  // difference.
  const auto shared = fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read |
                      fs::perms::others_write;
  const auto own = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(typeDist, shared);
  fs::permissions(hapaxDist, own);
  fs::permissions(typeSeries, own);
  Strings list = {a};
  ASSERT_EQ(Run(list, Settings()), RunOutcome::Done);
  EXPECT_EQ(ReadFile(typeSeries), "2\r\n2\r\n");
  EXPECT_EQ(fs::status(typeDist).permissions(), shared);
  EXPECT_EQ(fs::status(typeSeries).permissions(), own);

  // Another user may create files in the folder, so a rename could replace every report: one
  // it may write is replaced, one it may not is refused as rewriting it would be.
  dir.Write("a.txt", "one two three");
  messages.shown.clear();
  const int status = AsNobody([&] {
    Strings again = {a};
    const RunOutcome outcome = ProcessingRun(again, Settings(), messages);
    // LXTYPEDist is put in place first and may be written, then LXHAPXDist is refused and ends the
    // run, so the error names the second report.
    return outcome == RunOutcome::Failed &&
                   messages.shown == Strings{"error: Cannot create file \"" + hapaxDist +
                                             "\". Permission denied."}
               ? 0
               : 1;
  });
  if (status == -1) GTEST_SKIP() << "needs root to run as another user";
  EXPECT_EQ(status, 0);
  // Two windows of two words make 4 tokens, and 2 + 2 types make 4. The last three lines count the
  // windows with 0, 1 and 2 types: none, none and both.
  EXPECT_EQ(ReadFile(typeDist),
            "Number of trials :\t2\r\nNumber of tokens :\t4\r\n"
            "Number of types:\t4\r\n0\r\n0\r\n2\r\n");
  EXPECT_EQ(fs::status(typeDist).permissions(), shared);
  EXPECT_EQ(ReadFile(typeSeries), "2\r\n2\r\n");
}

TEST_F(ProcessingRunTest, WithoutASecondThreadOneThreadDoesTheSame) {
  fs::permissions(dir.path(), fs::perms::all);
  std::string text;
  // Repeats 7919 different words until the text reaches 2 MiB, so both runs have a sizeable text
  // with many recurring types.
  for (int i = 0; text.size() < (2 << 20); ++i) text += "w" + std::to_string(i % 7919) + " ";
  const std::string alone = dir.Write("alone.txt", text);
  const std::string paired = dir.Write("paired.txt", text);
  Strings list = {paired};
  ASSERT_EQ(Run(list, Settings()), RunOutcome::Done);
  // Nobody may have one process: this one, and no thread besides.
  constexpr int kThreadStarted = 2;
  // Linux counts threads against a user's process limit, so with a limit of 1 the child itself
  // uses it up and starting a thread fails.
  const int status = AsNobody(
      [&] {
        // Tries the limit before relying on it: if a thread does start, the child leaves with a
        // status of its own, so a limit without effect cannot pass for success.
        try {
          std::thread([] {}).join();
          return kThreadStarted;
        } catch (const std::system_error&) {
        }
        Strings aloneList = {alone};
        return ProcessingRun(aloneList, Settings(), messages) == RunOutcome::Done ? 0 : 1;
      },
      1);
  if (status == -1) GTEST_SKIP() << "needs root to run as another user";
  ASSERT_NE(status, kThreadStarted) << "a thread started despite the limit: nothing was tested";
  EXPECT_EQ(status, 0);
  // Both files hold the same text and differ only in name, so each report from the run limited to
  // one thread must equal, byte for byte, its counterpart from the unlimited run.
  for (const ReportRow& report : kReports) {
    EXPECT_EQ(ReadFile(ReportName(dir / "alone_2", report.kind)),
              ReadFile(ReportName(dir / "paired_2", report.kind)))
        << report.suffix;
  }
}

#endif

// The jobs a run takes unless told: the cores this process may run on, as a cluster's job or
// `taskset` leaves them, not every core of the machine.
TEST(UsableCores, AreTheCoresTheProcessMayRunOn) {
#if defined(_WIN32)
  const unsigned all = UsableCores();
  EXPECT_GE(all, 1u);
  {
    // Holds the process to one core until the end of this block; the check after the block shows
    // that the earlier count is back.
    const test::CoresAtMost one(1);
    EXPECT_EQ(UsableCores(), 1u);
  }
  EXPECT_EQ(UsableCores(), all);
  return;
#elif !defined(LEXIDRIFT_PLATFORM_LINUX)
  // Without Linux's affinity mask, the cores online.
  EXPECT_EQ(UsableCores(), static_cast<unsigned>(::sysconf(_SC_NPROCESSORS_ONLN)));
  GTEST_SKIP() << "the affinity mask is Linux's";
#endif
#if defined(LEXIDRIFT_PLATFORM_LINUX)
  cpu_set_t allowed;
  // Process id 0 asks for the mask of the calling thread. It is read before the limit below, so it
  // also serves as the expected value once that limit is lifted.
  ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
  EXPECT_EQ(UsableCores(), static_cast<unsigned>(CPU_COUNT(&allowed)));
  {
    const test::CoresAtMost one(1);
    EXPECT_EQ(UsableCores(), 1u);
  }
  EXPECT_EQ(UsableCores(), static_cast<unsigned>(CPU_COUNT(&allowed)));
#endif
}

TEST(ErrorBoxText, AddsAFullStopAfterCharactersAboveTheFullStop) {
  EXPECT_EQ(ErrorBoxText("Disk full"), "Disk full.");
  EXPECT_EQ(ErrorBoxText("Done."), "Done.");
  EXPECT_EQ(ErrorBoxText("Oops!"), "Oops!");
  EXPECT_EQ(ErrorBoxText("(see above)"), "(see above)");
  EXPECT_EQ(ErrorBoxText("trailing space "), "trailing space ");
  // A full stop is added when the last byte is above '.', which is 46: '/' is 47 and gets one,
  // while '!' (33), ')' (41) and the space (32) do not.
  EXPECT_EQ(ErrorBoxText("ends in a slash/"), "ends in a slash/.");
  // The last byte is 0xA9, or 169. It must be compared as unsigned, since as a signed char it
  // would be -87 and fall below the full stop.
  EXPECT_EQ(ErrorBoxText("caf\xC3\xA9"), "caf\xC3\xA9.");
  EXPECT_EQ(ErrorBoxText(""), "");
}

}  // namespace
}  // namespace lexidrift

namespace lexidrift {
namespace {

// With a growth step the run writes the fifth report of every text, the same with one job as
// with several, and its name is checked as the others' are: it may not replace an input.
TEST(ProcessingRunGrowth, WritesTheFifthReportAndChecksItsName) {
  test::TempDir dir;
  // With a step of 2, the types so far are counted after 2, 4 and 6 tokens: one and two make 2,
  // three makes 3, four makes 4.
  const std::string a = dir.Write("a.txt", "one two one three two four");
  const std::string b = dir.Write("b.txt", "x y x");
  // One word of 70,000 letters, then two short ones: after two tokens there are 2 types, and the
  // third token falls short of the next step.
  const std::string c = dir.Write("c.txt", std::string(70000, 'z') + " q z");
  for (const unsigned jobs : {1u, 3u}) {
    SCOPED_TRACE(jobs);
    RunSettings settings = Settings();
    settings.growthStep = 2;
    settings.jobs = jobs;
    test::RecordingMessages messages;
    Strings list = {a, b, c};
    ASSERT_EQ(ProcessingRun(list, settings, messages), RunOutcome::Done);
    EXPECT_EQ(test::ReadFile(dir / "a_2_LXGROWTH.txt"), "2\r\n3\r\n4\r\n");
    EXPECT_EQ(test::ReadFile(dir / "b_2_LXGROWTH.txt"), "2\r\n");  // the third token has no line
    EXPECT_EQ(test::ReadFile(dir / "c_2_LXGROWTH.txt"), "2\r\n");
  }
  // A listed input that is another's growth report: refused with growth, read without.
  const std::string d = dir.Write("d_2_LXGROWTH.txt", "words");
  const std::string dText = dir.Write("d.txt", "more words");
  Strings list = {dText, d};
  RunSettings settings = Settings();
  test::RecordingMessages plain;
  EXPECT_EQ(ProcessingRun(list, settings, plain), RunOutcome::Done);
  settings.growthStep = 1;
  test::RecordingMessages growing;
  // The collision is found before anything is written, so the input still holds its text
  // afterwards.
  EXPECT_EQ(ProcessingRun(list, settings, growing), RunOutcome::InputCollision);
  EXPECT_EQ(growing.shown,
            Strings{"message: " + ReportCollisionMessage({dir / "d_2_LXGROWTH.txt", d})});
  EXPECT_EQ(test::ReadFile(d), "words");
}

// The growth curve's report is put in place after the four, and one that cannot be written ends
// the run naming it, the four of its text in place.
TEST(ProcessingRunGrowth, AGrowthReportThatCannotBeWrittenEndsTheRun) {
  test::TempDir dir;
  const std::string a = dir.Write("a.txt", "one two one");
  // A folder in the place of the fifth report makes only that one fail, so the loop below can
  // expect the other four to exist.
  std::filesystem::create_directory(dir / "a_2_LXGROWTH.txt");
  RunSettings settings = Settings();
  settings.growthStep = 1;
  test::RecordingMessages messages;
  Strings list = {a};
  EXPECT_EQ(ProcessingRun(list, settings, messages), RunOutcome::Failed);
  EXPECT_EQ(messages.shown, Strings{"error: Cannot create file \"" + (dir / "a_2_LXGROWTH.txt") +
                                    "\". Is a directory."});
  for (const ReportRow& report : kReports) {
    EXPECT_TRUE(std::filesystem::exists(ReportName(dir / "a_2", report.kind))) << report.suffix;
  }
}

}  // namespace
}  // namespace lexidrift
