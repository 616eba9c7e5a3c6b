// Big inputs and huge lag sizes: a 200 MB file that is one line, ten million one-letter words,
// and L = 2,147,483,647, whose distribution reports of 2^31 lines each stream out (read here
// through FIFOs in their place) without L-sized memory, and whose run ends with the report
// named when the disk is full.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/TextReader.h"
#include "tests/faults/FaultHarness.h"
#include "tests/reference/PlainText.h"

namespace lexidrift::faults {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMaxLagText = "2147483647";
constexpr std::uint64_t kMaxLag = 2147483647;
// Far below the 8 GB that one counter per window position would take; checked on the batch
// command's own peak (in process, ru_maxrss keeps the peak of every earlier test).
constexpr long kSmallMemoryKb = 512 * 1024;

using BigInputs = FaultTest;

TEST_P(BigInputs, AFileOf200MegabytesThatIsOneLine) {
  constexpr std::string_view kPhrase = "lorem ipsum dolor sit amet ";  // five words
  const std::size_t phrases = 200'000'000 / kPhrase.size();
  std::string text;
  text.reserve(phrases * kPhrase.size());
  for (std::size_t i = 0; i < phrases; ++i) text += kPhrase;
  const std::string input = WriteInput("one line.txt", text);
  text = std::string();

  const RunResult result = Run(RunRequest({input}, "100"));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.message, "Done!");
  // Every window of 100 holds the five words, each more than once.
  const ReportFigures figures = ExpectConsistentReports(input, "100", 100);
  EXPECT_EQ(figures.trials, phrases * 5 - 99);
  EXPECT_EQ(figures.typeSum, 5 * figures.trials);
  EXPECT_EQ(figures.hapaxSum, 0u);
}

TEST_P(BigInputs, TenMillionOneLetterWords) {
  constexpr std::uint64_t kWords = 10'000'000;
  std::string text;
  text.reserve(2 * kWords);
  for (std::uint64_t i = 0; i < kWords; ++i) {
    text += static_cast<char>('a' + i % 26);
    text += i % 26 == 25 ? '\n' : ' ';
  }
  const std::string input = WriteInput("letters.txt", text);
  struct Case {
    const char* lagText;
    std::uint64_t lag, trials, typeSum, hapaxSum;
  } const cases[] = {
      {"1", 1, kWords, kWords, kWords},
      // The 26 letters take turns: every window holds each of them some 38,000 times.
      {"1000000", 1'000'000, kWords - 999'999, 26 * (kWords - 999'999), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("L = ") + c.lagText);
    const RunResult result = Run(RunRequest({input}, c.lagText));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.message, "Done!");
    const ReportFigures figures = ExpectConsistentReports(input, c.lagText, c.lag);
    EXPECT_EQ(figures.trials, c.trials);
    EXPECT_EQ(figures.typeSum, c.typeSum);
    EXPECT_EQ(figures.hapaxSum, c.hapaxSum);
  }
}

TEST_P(BigInputs, ATextOf2To31BytesIsReadNotEmptied) {
  // Three short lines, then zeros up to 2^31 bytes (a sparse file): the text ends at its first
  // U+0000, and every decoder takes it in pieces ICU's 32-bit lengths can hold.
  struct Case {
    const char* name;
    const char* start;
    int mode;
    const char* codepage;
    std::uint64_t words;
  } const cases[] = {
      {"mode 2", "", 2, "", 3},
      {"mode 3", "", 3, "", 1},  // a CR LF b CR LF c CR LF
      {"mode 4", "", 4, "", 1},
      {"mode 2 after the UTF-8 mark", "\xEF\xBB\xBF", 2, "", 3},
      {"a code page", "", 0, "windows-1252", 3},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = Path("sparse" + std::to_string(n++) + ".txt");
    std::ofstream(input, std::ios::binary) << c.start << "a\nb\nc\n";
    fs::resize_file(input, std::uint64_t{1} << 31);
    RunRequest request({input}, "1", c.mode);
    request.ansiCodepage = c.codepage;
    const RunResult result = Run(request);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.message, "Done!");
    EXPECT_EQ(ExpectConsistentReports(input, "1", 1).trials, c.words);
    fs::remove(input);
  }
}

// Reads a report from a FIFO in its place and checks it is `head` and then `zeros` lines of 0.
// The FIFO is open for reading before the run starts: a run never waits for a reader.
class ZeroLinesReader {
 public:
  ZeroLinesReader(std::string path, std::string head, std::uint64_t zeros)
      : path_(std::move(path)), head_(std::move(head)), expectedBytes_(head_.size() + 3 * zeros) {
    EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_GE(fd_, 0);
  }
  ~ZeroLinesReader() { ::close(fd_); }

  // Reads until the writer has come and gone, or the run has ended without coming.
  void Read(const std::atomic<bool>& runEnded) {
    constexpr std::size_t kChunk = 1 << 20;
    std::string chunk(kChunk, '\0');
    std::string pattern;
    while (pattern.size() < kChunk + 3) pattern += "0\r\n";
    for (;;) {
      pollfd ready{fd_, POLLIN, 0};
      ::poll(&ready, 1, 100);
      const ssize_t got = ::read(fd_, chunk.data(), kChunk);
      if (got <= 0) {
        if ((got == 0 && bytes_ > 0) || runEnded) break;
        continue;  // no writer yet
      }
      std::string_view data(chunk.data(), static_cast<std::size_t>(got));
      if (bytes_ < head_.size()) {
        const std::size_t n = std::min(data.size(), head_.size() - bytes_);
        matches_ = matches_ && data.substr(0, n) == std::string_view(head_).substr(bytes_, n);
        data.remove_prefix(n);
        bytes_ += n;
      }
      const std::size_t phase = (bytes_ - head_.size()) % 3;
      matches_ = matches_ && std::memcmp(data.data(), pattern.data() + phase, data.size()) == 0;
      bytes_ += data.size();
    }
  }

  void Check() const {
    EXPECT_TRUE(matches_) << path_ << " holds more than its summary lines and zeros";
    EXPECT_EQ(bytes_, expectedBytes_) << path_;
  }

 private:
  std::string path_;
  int fd_ = -1;
  std::string head_;
  std::uint64_t expectedBytes_;
  std::uint64_t bytes_ = 0;
  bool matches_ = true;
};

TEST_P(BigInputs, HugeLagSizeStreamsItsDistributions) {
  const std::string input = WriteInput("short.txt", "a b a c\n");
  ZeroLinesReader readers[] = {
      {ReportPath(input, kMaxLagText, ReportSuffixes()[0]),
       "Number of trials :\t0\r\nNumber of tokens :\t0\r\nNumber of types:\t0\r\n", kMaxLag + 1},
      {ReportPath(input, kMaxLagText, ReportSuffixes()[1]),
       "Number of trials :\t0\r\nNumber of tokens:\t0\r\nNumber of hapaxLegomena:\t0\r\n",
       kMaxLag + 1},
  };
  std::atomic<bool> runEnded = false;
  std::thread reading([&] {
    for (ZeroLinesReader& reader : readers) reader.Read(runEnded);
  });
  RunRequest request({input}, std::string(kMaxLagText));
  request.addressSpaceLimit = std::uint64_t{4} << 30;
  const RunResult result = Run(request);
  runEnded = true;
  reading.join();

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.message, "Done!");
  for (const ZeroLinesReader& reader : readers) reader.Check();
  for (std::size_t i = 2; i < 4; ++i) {
    EXPECT_EQ(fs::file_size(ReportPath(input, kMaxLagText, ReportSuffixes()[i])), 0u);
  }
  if (result.childPeakMemoryKb) {
    EXPECT_LT(*result.childPeakMemoryKb, kSmallMemoryKb);
  }
}

TEST_P(BigInputs, HugeLagSizeOnAFullDiskEndsWithTheReportNamed) {
  // The type distribution streams its 2^31 lines away; the disk is full for the next report.
  const std::string input = WriteInput("short.txt", "a b a c\n");
  fs::create_symlink("/dev/null", ReportPath(input, kMaxLagText, ReportSuffixes()[0]));
  const std::string full = ReportPath(input, kMaxLagText, ReportSuffixes()[1]);
  fs::create_symlink("/dev/full", full);

  const RunResult result = Run(RunRequest({input}, std::string(kMaxLagText)));
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_FALSE(result.saidDone);
  EXPECT_EQ(result.message, "Cannot write file \"" + full + "\". No space left on device.");
  for (std::size_t i = 2; i < 4; ++i) {
    EXPECT_FALSE(fs::exists(ReportPath(input, kMaxLagText, ReportSuffixes()[i])));
  }
  if (result.childPeakMemoryKb) {
    EXPECT_LT(*result.childPeakMemoryKb, kSmallMemoryKb);
  }
}

// Found by reading: the check of a text after the UTF-8 mark, done a gigabyte at a time, once
// looked for a character's start before each cut and found none in a longer run of continuation
// bytes, taking nothing, for ever.
TEST(HugeTexts, AGigabyteOfContinuationBytesAfterTheMarkReadsEmpty) {
  std::string bytes = "\xEF\xBB\xBF";
  bytes.resize(bytes.size() + (std::size_t{1} << 30) + 16, '\x80');
  class Lines : public LineSink {
   public:
    void Line(std::u16string_view) override { ++count; }
    int count = 0;
  } lines;
  DecodeLines(bytes, AnsiCodepage(), lines);
  EXPECT_EQ(lines.count, 0);
}

INSTANTIATE_TEST_SUITE_P(, BigInputs, testing::Values(Runner::Batch, Runner::InProcess),
                         RunnerName);

}  // namespace
}  // namespace lexidrift::faults
