// The batch command's progress line, driven by a clock the test sets.

#include "cli/ProgressLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/RecordingMessages.h"

namespace lexidrift {
namespace {

using std::chrono::milliseconds;

// What the line writes, and the clock it reads.
class ProgressLineTest : public testing::Test {
 protected:
  // The stream brings buffer_ and size_ up to date only when it is flushed or closed, so Written
  // flushes before it reads them.
  ProgressLineTest() : terminal_(open_memstream(&buffer_, &size_)) {}
  ~ProgressLineTest() override {
    // Closing comes first, as it may still write to the buffer and move it; the buffer then
    // belongs to the caller, who has to free it.
    std::fclose(terminal_);
    std::free(buffer_);
  }

  std::string Written() {
    std::fflush(terminal_);
    return {buffer_, size_};
  }
  ProgressLine::Clock::time_point Now() const { return ProgressLine::Clock::time_point(now_); }

  // These two stay declared before terminal_: members are initialised in this order, and their
  // initialisers must not run after open_memstream has set them.
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* terminal_;
  milliseconds now_{1000};
  test::RecordingMessages inner_;
};

TEST_F(ProgressLineTest, ShowsFileAndBytesInPlaceAtMostTenTimesASecondAndErasesBeforeOutput) {
  ProgressLine line(inner_, terminal_, [this] { return Now(); });
  const std::string erase = "\r\x1b[K";

  line.FileStarted("a.txt", 0, 2, 3'000'000);
  now_ += milliseconds(100);
  line.BytesRead(1'000'000);
  EXPECT_EQ(Written(), "") << "nothing in a run's first quarter second";

  // The run is now 0.5 s old, so 2 MB read make 4.0 MB/s.
  now_ += milliseconds(400);
  line.BytesRead(2'000'000);
  std::string expected = "\rfile 1 of 2, 2.0 MB read, 4.0 MB/s\x1b[K";
  EXPECT_EQ(Written(), expected);

  now_ += milliseconds(50);
  line.BytesRead(2'500'000);
  EXPECT_EQ(Written(), expected) << "no new line within a tenth of a second";

  now_ += milliseconds(150);
  line.TextFinished("a.txt", {});
  expected += erase;  // a summary line may follow
  EXPECT_EQ(Written(), expected);

  // At 0.7 s the 3 MB of a.txt give 3 / 0.7, rounded to 4.3 MB/s.
  line.FileStarted("b.txt", 1, 2, 1'000'000);  // the whole of a.txt counts as read
  expected += "\rfile 2 of 2, 3.0 MB read, 4.3 MB/s\x1b[K";
  EXPECT_EQ(Written(), expected);

  line.ShowMessage("Done!");
  expected += erase;
  EXPECT_EQ(Written(), expected);
  EXPECT_EQ(inner_.shown, std::vector<std::string>{"message: Done!"});
  EXPECT_EQ(inner_.finished, std::vector<std::string>{"a.txt"});
}

TEST_F(ProgressLineTest, ARunEndingWithoutAMessageLeavesNoLine) {
  {
    ProgressLine line(inner_, terminal_, [this] { return Now(); });
    // The quiet quarter second counts from the making of the line, not from the first file, so
    // this file shows at once.
    now_ += milliseconds(300);
    line.FileStarted("a.txt", 0, 1, 10);
  }
  EXPECT_EQ(Written(), "\rfile 1 of 1, 0.0 MB read, 0.0 MB/s\x1b[K\r\x1b[K");
}

// Where a console is not asked for escapes (Windows), a shorter line is padded with spaces over
// what the longer one left, and the line is erased by spaces between two carriage returns.
TEST_F(ProgressLineTest, WithoutEscapesSpacesOverwriteWhatALongerLineLeft) {
  ProgressLine line(
      inner_, terminal_, [this] { return Now(); }, ProgressLine::Erasing::Spaces);
  line.FileStarted("a.txt", 0, 10, 20'000'000);
  now_ += milliseconds(500);
  line.BytesRead(12'000'000);
  std::string expected = "\rfile 1 of 10, 12.0 MB read, 24.0 MB/s";
  EXPECT_EQ(Written(), expected);

  now_ += milliseconds(3500);
  line.BytesRead(12'400'000);
  expected += "\rfile 1 of 10, 12.4 MB read, 3.1 MB/s ";  // one character shorter
  EXPECT_EQ(Written(), expected);

  line.ShowError("stop");
  expected += "\r" + std::string(36, ' ') + "\r";
  EXPECT_EQ(Written(), expected);
  EXPECT_EQ(Written().find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace lexidrift
