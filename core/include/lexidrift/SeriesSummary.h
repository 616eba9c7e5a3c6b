#pragma once

// A series report (one count a line, one line per trial) summed up for drawing: blocks of
// consecutive trials with their least, greatest and total value, and where each block's first
// line starts in the file. The summary of 400 million trials takes about 10 MB; exact values are
// read back from the report, a stretch at a time, when a view needs them. The stretches kept for
// the next view share one budget across all summaries (kValuesBudget), and the buffer a report is
// read back through is one per thread, so that thousands of summaries cost little more than
// their blocks.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lexidrift {

/// A fault in a report that is read back, or a report that cannot be read. Its message names
/// the file, and the line where there is one.
class ReportReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A small report's bytes (a distribution), as far as its size when opened. Throws
/// ReportReadError naming the file when it cannot be read.
std::string ReadWholeReport(const std::string& path);

/// `File "<path>", line <line>: <what>`
std::string ReportLineMessage(const std::string& path, std::uint64_t line, std::string_view what);

/// Least, greatest and total value of a stretch of trials.
struct SeriesBlock {
  std::uint32_t min = 0;
  std::uint32_t max = 0;
  std::uint64_t sum = 0;
};

/// What one pixel column of a plot shows: the trials [first, end) and their least, greatest and
/// mean value. A column with no trial has first == end.
struct SeriesColumn {
  std::uint64_t first = 0;
  std::uint64_t end = 0;
  std::uint32_t min = 0;
  std::uint32_t max = 0;
  double mean = 0;
  bool Empty() const { return first == end; }
};

/// The columns of a plot, and whether they were summed from blocks.
struct SeriesColumns {
  std::vector<SeriesColumn> columns;
  bool fromBlocks = false;
};

/// Where a long read stands, for a progress display and Cancel; shared with another thread.
struct ReadProgress {
  std::atomic<std::uint64_t> bytes{0};  // read so far, of every file of the load
  std::atomic<bool> cancel{false};      // set to stop the read (it throws ReadCancelled)
};

/// Thrown when ReadProgress::cancel stops a read.
class ReadCancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "cancelled"; }
};

/// How SeriesSummary::Read goes about a report. The defaults are the window's; the rest lets the
/// tests hold the fast parse to its plain twin with pieces small enough for lines to straddle.
struct SeriesReadOptions {
  static constexpr std::size_t kDefaultPieceBytes = std::size_t{1} << 20;
  bool plainParse = false;                      // every line a byte at a time, as ParseLines does
  std::size_t pieceBytes = kDefaultPieceBytes;  // read a piece at a time (at least 1)
};

class SeriesSummary {
 public:
  static constexpr std::uint32_t kDefaultBlockSize = 1024;
  /// The bytes of read-back values all summaries together keep for their next view; past it a
  /// summary reads its values again each time they are asked for.
  static constexpr std::uint64_t kValuesBudget = std::uint64_t{16} << 20;

  SeriesSummary() = default;
  SeriesSummary(SeriesSummary&& other) noexcept;
  SeriesSummary& operator=(SeriesSummary&& other) noexcept;
  SeriesSummary(const SeriesSummary&) = delete;
  SeriesSummary& operator=(const SeriesSummary&) = delete;
  ~SeriesSummary();

  /// Reads the series report at `path` in one streamed pass: every line one decimal number of at
  /// most `lagSize`, ending with CR LF (or LF; the last line may lack it), after an optional
  /// UTF-8 byte-order mark. Counts how often each value occurs into `histogram` (resized to
  /// lagSize + 1). Throws ReportReadError naming the file and line of the first fault. Lines
  /// are taken sixteen bytes at a time where those are whole lines of one to four digits alike,
  /// and one byte at a time otherwise, which finds every fault (`options` can ask for that
  /// alone); the summary, the histogram and the fault are the same either way.
  static SeriesSummary Read(const std::string& path, std::uint32_t lagSize,
                            std::vector<std::uint64_t>& histogram,
                            std::uint32_t blockSize = kDefaultBlockSize,
                            ReadProgress* progress = nullptr,
                            const SeriesReadOptions& options = {});

  const std::string& Path() const { return path_; }
  std::uint64_t Count() const { return count_; }
  std::span<const SeriesBlock> Blocks() const { return blocks_; }

  /// The exact values of trials [first, first + count), read back from the report (a stretch
  /// around them is kept for the next call while kValuesBudget allows). The span holds until the
  /// next call of Values on this thread. Throws ReportReadError if the report has changed.
  std::span<const std::uint32_t> Values(std::uint64_t first, std::uint64_t count) const;
  /// Gives back the values kept from the last Values call (a view that no longer shows them).
  void ReleaseValues() const;
  /// The bytes of read-back values all summaries keep now.
  static std::uint64_t KeptValueBytes();

  /// The plot of trials [from, to) across `columns` pixel columns of equal width w: column c
  /// holds the trials t with from + c w <= t < from + (c + 1) w. Where w is at least a block,
  /// the columns' bounds are moved to the nearest block bound (less than half a column) and
  /// they are summed from the blocks; otherwise from the exact values. Either way a column's
  /// min, max and mean are exactly those of the trials it holds.
  SeriesColumns Columns(double from, double to, int columns) const;
  /// Column `column` of Columns(from, to, columns), and whether it was summed from blocks,
  /// found alone: what a readout shows under the pointer, with nothing kept of the others.
  SeriesColumn ColumnAt(double from, double to, int columns, int column,
                        bool* fromBlocks = nullptr) const;

  /// The mean of the `width` trials that end with each column's last trial; NaN for an empty
  /// column or one whose last trial has fewer than `width` before it (itself included). Where
  /// the columns were summed from blocks, `width` is taken to the nearest whole number of
  /// blocks (at least one).
  std::vector<double> RollingMeans(const SeriesColumns& columns, std::uint64_t width) const;

 private:
  // The sum of the values of trials [0, end).
  std::uint64_t PrefixSum(std::uint64_t end) const;
  // The values of the blocks that hold trials [first, end), up to `end`, into `values`.
  void ReadBlocks(std::uint64_t first, std::uint64_t end, std::vector<std::uint32_t>& values) const;

  std::string path_;
  std::uint32_t blockSize_ = kDefaultBlockSize;
  std::uint64_t count_ = 0;
  std::uint64_t sum_ = 0;
  std::uint64_t fileSize_ = 0;
  std::vector<SeriesBlock> blocks_;
  std::vector<std::uint64_t> offsets_;      // by block: where its first line starts
  std::vector<std::uint64_t> blockPrefix_;  // by block: the sum of all values before it
  // The values last read back: trials [cachedFirst_, cachedFirst_ + cached_.size()), and the
  // bytes of kValuesBudget they hold.
  mutable std::vector<std::uint32_t> cached_;
  mutable std::uint64_t cachedFirst_ = 0;
  mutable std::uint64_t cachedCharge_ = 0;
};

}  // namespace lexidrift
