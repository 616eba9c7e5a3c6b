/*
 * Draws a progress line on a terminal while passing every run message on to the wrapped receiver.
 * File starts and byte counts update the totals and may redraw the line; messages, errors,
 * finished texts and questions erase it first. The mutex guards the counters and the drawing
 * state, and is released before the wrapped receiver is called, so a slow receiver does not hold
 * up another thread's update.
 */
#include "ProgressLine.h"

#include <algorithm>
#include <string>

#include "lexidrift/Console.h"

namespace lexidrift {

// start_ calls the member now_, not the parameter, which has been moved from by then; this needs
// now_ declared before start_ in the class.
ProgressLine::ProgressLine(RunMessages& inner, std::FILE* terminal,
                           std::function<Clock::time_point()> now, Erasing erasing)
    : inner_(inner), terminal_(terminal), erasing_(erasing), now_(std::move(now)), start_(now_()) {}

ProgressLine::~ProgressLine() {
  const std::lock_guard lock(mutex_);
  Erase();
}

void ProgressLine::ShowMessage(const std::string& text) {
  {
    const std::lock_guard lock(mutex_);
    Erase();
  }
  inner_.ShowMessage(text);
}

void ProgressLine::ShowError(const std::string& text) {
  {
    const std::lock_guard lock(mutex_);
    Erase();
  }
  inner_.ShowError(text);
}

void ProgressLine::TextFinished(const std::string& path, const TextSummary& summary) {
  {
    const std::lock_guard lock(mutex_);
    // Counts the file in full even if the last report fell short: 900 of 1000 bytes becomes 1000.
    // A count already above the announced size is kept.
    fileRead_ = std::max(fileRead_, fileBytes_);
    Erase();  // a --summary line may follow on the same screen
  }
  inner_.TextFinished(path, summary);
}

void ProgressLine::FileStarted(const std::string& path, std::size_t index, std::size_t count,
                               std::uint64_t bytes) {
  {
    const std::lock_guard lock(mutex_);
    // Must come before fileRead_ is reset, or the previous file's bytes would drop out of the
    // total.
    earlierFilesRead_ += fileRead_;
    index_ = index;
    count_ = count;
    fileBytes_ = bytes;
    fileRead_ = 0;
    ShowIfDue();
  }
  inner_.FileStarted(path, index, count, bytes);
}

void ProgressLine::BytesRead(std::uint64_t bytes) {
  {
    const std::lock_guard lock(mutex_);
    // The count is the file's running total, so it replaces the old value rather than adding to
    // it.
    fileRead_ = bytes;
    ShowIfDue();
  }
  inner_.BytesRead(bytes);
}

bool ProgressLine::CancelRequested() { return inner_.CancelRequested(); }

bool ProgressLine::GoOnWithLargeReports(const std::string& notice) {
  {
    const std::lock_guard lock(mutex_);
    Erase();
  }
  return inner_.GoOnWithLargeReports(notice);
}

void ProgressLine::ShowIfDue() {
  const Clock::time_point now = now_();
  // The first test also keeps the elapsed time above zero for the division below. Erase leaves
  // lastShown_ alone, so an erased line returns no sooner than kEvery after its last drawing.
  if (now - start_ < kFirstAfter || (lastShown_ && now - *lastShown_ < kEvery)) return;
  const double mb = double(earlierFilesRead_ + fileRead_) / 1e6;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  char text[160];
  const int length = std::snprintf(text, sizeof text, "file %zu of %zu, %.1f MB read, %.1f MB/s",
                                   index_ + 1, count_, mb, mb / seconds);
  // snprintf returns the length the full text would have, or a negative number on error; the clamp
  // keeps the copy within what the buffer holds.
  const std::size_t shown =
      std::min(static_cast<std::size_t>(std::max(length, 0)), sizeof text - 1);
  // "\r" goes back to the line's start; what a longer line left behind is erased by "\x1b[K" or
  // overwritten with spaces. One write, so that the line is never seen half drawn.
  std::string line = "\r" + std::string(text, shown);
  if (erasing_ == Erasing::Escapes) {
    line += "\x1b[K";
  } else {
    // After a line of 40 characters, one of 37 gets 3 spaces.
    if (shownLength_ > shown) line.append(shownLength_ - shown, ' ');
    shownLength_ = shown;
  }
  std::fwrite(line.data(), 1, line.size(), terminal_);
  std::fflush(terminal_);
  shown_ = true;
  lastShown_ = now;
}

void ProgressLine::Erase() {
  if (!shown_) return;
  if (erasing_ == Erasing::Escapes) {
    std::fputs("\r\x1b[K", terminal_);
  } else {
    const std::string blank = "\r" + std::string(shownLength_, ' ') + "\r";
    std::fwrite(blank.data(), 1, blank.size(), terminal_);
    shownLength_ = 0;
  }
  // Flushed here so that the erasure reaches the terminal before the caller's next output, which
  // may go through another stream.
  std::fflush(terminal_);
  shown_ = false;
}

}  // namespace lexidrift
