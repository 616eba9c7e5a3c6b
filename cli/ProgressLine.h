#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lexidrift/ProcessingRun.h"

namespace lexidrift {

/// The batch command's sign of life on a terminal: one line, rewritten in place, saying which
/// file of how many is at hand, how many MB have been read and how fast. Wraps the command's
/// own messages, which it passes on after erasing the line, so nothing else is printed over it.
class ProgressLine : public RunMessages {
 public:
  using Clock = std::chrono::steady_clock;
  /// Nothing is shown before this, so short runs print nothing.
  static constexpr std::chrono::milliseconds kFirstAfter{250};
  static constexpr std::chrono::milliseconds kEvery{100};

  /// How a line is erased or overwritten by a shorter one: "\x1b[K" (erase to the line's end),
  /// or spaces over what is left of the longer line, which every console shows alike.
  enum class Erasing { Escapes, Spaces };

  /// Writes to `terminal`; `now` is the clock (tests give their own).
  ProgressLine(RunMessages& inner, std::FILE* terminal,
               std::function<Clock::time_point()> now = Clock::now,
               Erasing erasing = Erasing::Escapes);
  /// Erases the line if one is shown.
  ~ProgressLine() override;

  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;
  void TextFinished(const std::string& path, const TextSummary& summary) override;
  void FileStarted(const std::string& path, std::size_t index, std::size_t count,
                   std::uint64_t bytes) override;
  void BytesRead(std::uint64_t bytes) override;
  bool CancelRequested() override;
  bool GoOnWithLargeReports(const std::string& notice) override;

 private:
  void ShowIfDue();  // with mutex_ held
  void Erase();      // with mutex_ held

  RunMessages& inner_;
  std::FILE* terminal_;
  Erasing erasing_;
  std::size_t shownLength_ = 0;  // the characters of the line shown, when erased with spaces
  std::function<Clock::time_point()> now_;
  std::mutex mutex_;  // BytesRead may come from another thread
  Clock::time_point start_;
  std::optional<Clock::time_point> lastShown_;
  bool shown_ = false;
  std::size_t index_ = 0;
  std::size_t count_ = 0;
  std::uint64_t fileBytes_ = 0;
  std::uint64_t fileRead_ = 0;
  std::uint64_t earlierFilesRead_ = 0;
};

}  // namespace lexidrift
