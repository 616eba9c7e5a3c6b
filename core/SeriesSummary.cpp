#include "lexidrift/SeriesSummary.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "core/Scans.h"
#include "core/platform/Platform.h"
#include "lexidrift/RunErrors.h"

namespace lexidrift {

namespace {

constexpr std::size_t kReadBytes = SeriesReadOptions::kDefaultPieceBytes;
// A valid line is at most ten digits, CR and LF.
constexpr std::ptrdiff_t kMaxDigits = 10;

class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path) : path_(path) {
    int error = 0;
    file_ = platform::OpenToRead(path, error);
    if (file_ == platform::kNoHandle) throw ReportReadError(FileErrorMessage("open", path, error));
    platform::FileStatus info;
    if ((error = platform::StatusOf(file_, info)) != 0) Fail("open", error);
    if (info.kind == platform::FileKind::Folder) Fail("open", EISDIR);
    if (info.kind != platform::FileKind::Regular) Fail("open", EINVAL);
    size_ = info.size;
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile() { platform::Close(file_); }

  std::uint64_t Size() const { return size_; }
  void AdviseSequential() const { platform::AdviseSequential(file_); }

  // Reads up to `bytes` at `offset`; fewer only at the end of the file.
  std::size_t ReadAt(char* to, std::size_t bytes, std::uint64_t offset) const {
    int error = 0;
    const std::ptrdiff_t got = platform::ReadAt(file_, to, bytes, offset, error);
    if (got < 0) Fail("read", error);
    return static_cast<std::size_t>(got);
  }

 private:
  [[noreturn]] void Fail(std::string_view action, int errno_value) const {
    throw ReportReadError(FileErrorMessage(action, path_, errno_value));
  }

  std::string path_;
  platform::Handle file_ = platform::kNoHandle;
  std::uint64_t size_ = 0;
};

// The last line feed of the `size` bytes at `at`, or nullptr.
const char* LastBreak(const char* at, std::size_t size) {
  const std::size_t found = std::string_view(at, size).rfind('\n');
  return found == std::string_view::npos ? nullptr : at + found;
}

// Parses the line at `at`: digits, CR (which may be left out) and LF. Moves `at` past it and
// sets `value` when it is good, else says why in `what`.
inline bool ParseLine(const char*& at, std::uint32_t lagSize, std::uint32_t& value,
                      const char*& what) {
  const char* const start = at;
  std::uint64_t number = 0;
  while (static_cast<unsigned char>(*at - '0') < 10) number = number * 10 + (*at++ - '0');
  const std::ptrdiff_t digits = at - start;
  if (*at == '\r') ++at;
  if (digits == 0 || *at != '\n') {
    what = digits == 0 && *at == '\n' ? "empty line" : "not a number";
    return false;
  }
  ++at;
  if (digits > kMaxDigits) {
    what = "number too long";
    return false;
  }
  if (number > lagSize) {
    what = "a count above the lag size";
    return false;
  }
  value = static_cast<std::uint32_t>(number);
  return true;
}

// Parses the lines of [begin, end), which ends with a line feed, calling take(value, file
// offset of its line) for each; `offset` is the file offset of `begin`. Returns nullptr when all
// were good, else where the bad line starts, with `what` saying why. The plain twin of
// ParseLinesFast.
template <typename Take>
const char* ParseLines(const char* begin, const char* end, std::uint64_t offset,
                       std::uint32_t lagSize, const char*& what, Take&& take) {
  const char* at = begin;
  while (at < end) {
    const char* const start = at;
    std::uint32_t value = 0;
    if (!ParseLine(at, lagSize, value, what)) return start;
    take(value, offset + static_cast<std::uint64_t>(start - begin));
  }
  return nullptr;
}

// Bit k of each: whether byte k of the sixteen from `at` is a digit, a CR, a LF.
struct LineMasks {
  std::uint32_t digits = 0;
  std::uint32_t crs = 0;
  std::uint32_t lfs = 0;
};

// The twin of LineMasksOf, which serves alone where SSE2 is not used.
[[maybe_unused]] inline LineMasks LineMasksPlain(const char* at) {
  LineMasks masks;
  for (int k = 0; k < 16; ++k) {
    const auto byte = static_cast<unsigned char>(at[k]);
    masks.digits |= std::uint32_t{static_cast<unsigned char>(byte - '0') < 10} << k;
    masks.crs |= std::uint32_t{byte == '\r'} << k;
    masks.lfs |= std::uint32_t{byte == '\n'} << k;
  }
  return masks;
}

inline LineMasks LineMasksOf(const char* at) {
#if LEXIDRIFT_SSE2
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i less = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(less, _mm_set1_epi8(9)), less);
  return {
      static_cast<std::uint32_t>(_mm_movemask_epi8(digits)),
      static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')))),
      static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))))};
#else
  return LineMasksPlain(at);
#endif
}

// The masks together, as LineRun has them.
inline std::uint64_t AllMasks(const LineMasks& masks) {
  return masks.digits | std::uint64_t{masks.crs} << 16 | std::uint64_t{masks.lfs} << 32;
}

// Sixteen bytes that are whole lines of `digits` digits each (1 to 6), with CR LF or LF alone:
// how many lines they hold, and the masks they have (digits, CRs << 16, LFs << 32) within them.
struct LineRun {
  int lines = 0;
  std::uint64_t mask = 0;
  std::uint64_t pattern = 0;
};

constexpr LineRun RunOf(int digits, bool cr) {
  const int width = digits + 1 + (cr ? 1 : 0);
  LineRun run;
  run.lines = 16 / width;
  std::uint64_t digitBits = 0;
  std::uint64_t crBits = 0;
  std::uint64_t lfBits = 0;
  for (int k = 0; k < run.lines; ++k) {
    for (int i = 0; i < digits; ++i) digitBits |= std::uint64_t{1} << (k * width + i);
    if (cr) crBits |= std::uint64_t{1} << (k * width + digits);
    lfBits |= std::uint64_t{1} << (k * width + width - 1);
  }
  const std::uint64_t span = (std::uint64_t{1} << (run.lines * width)) - 1;
  run.mask = span | span << 16 | span << 32;
  run.pattern = digitBits | crBits << 16 | lfBits << 32;
  return run;
}

template <int Digits>
inline std::uint32_t DigitsValue(const char* at) {
  std::uint32_t value = 0;
  for (int i = 0; i < Digits; ++i) value = value * 10 + static_cast<std::uint32_t>(at[i] - '0');
  return value;
}

// The counts of a run of lines go into kLanes histograms in turn, interleaved (count v of lane k
// at v * kLanes + k), so that equal counts in a row do not wait on each other's stores;
// FinishSumming adds them to the histogram. Runs hold counts of at most four digits.
constexpr std::size_t kLanes = 4;
constexpr std::uint32_t kMostInRuns = 9999;

// A summary being read, from one piece to the next: the open block and the sums.
struct Summing {
  Summing(std::uint64_t* histogram, std::uint32_t lagSize, std::uint32_t blocks)
      : counts(histogram),
        laneCounts((std::size_t{std::min(lagSize, kMostInRuns)} + 1) * kLanes),
        blockSize(blocks) {}

  std::uint64_t* counts;                  // the histogram
  std::vector<std::uint64_t> laneCounts;  // the runs' counts
  std::uint32_t blockSize;
  std::uint32_t untilBlock = 0;  // trials left in the open block
  std::uint32_t min = 0;         // of the open block
  std::uint32_t max = 0;
  std::uint64_t blockSum = 0;
  std::uint64_t sum = 0;  // of the blocks before the open one
  std::uint64_t count = 0;
};

// ParseLines with the summing folded in, taking sixteen bytes at a time where they are whole
// lines of one to six digits alike (CR LF or LF) within one block and no count in them can be
// above the lag size, and such sixteen bytes after sixteen as long as the lines keep their
// width; every other line goes through ParseLine, as in ParseLines, so that a fault is found at
// the same line for the same reason. The open block's figures go into `blocks` when the next
// block starts; FinishSumming puts in the last.
const char* ParseLinesFast(const char* begin, const char* end, std::uint64_t offset,
                           std::uint32_t lagSize, const char*& what,
                           std::vector<SeriesBlock>& blocks, std::vector<std::uint64_t>& offsets,
                           std::vector<std::uint64_t>& prefix, Summing& summing) {
  // In locals, so that the histogram's stores cannot be taken to change them.
  std::uint64_t* const counts = summing.counts;
  std::uint64_t* const lanes = summing.laneCounts.data();
  const std::uint32_t blockSize = summing.blockSize;
  std::uint32_t untilBlock = summing.untilBlock;
  std::uint32_t min = summing.min;
  std::uint32_t max = summing.max;
  std::uint64_t blockSum = summing.blockSum;
  std::uint64_t sum = summing.sum;
  std::uint64_t count = summing.count;
  const auto keep = [&] {
    summing.untilBlock = untilBlock;
    summing.min = min;
    summing.max = max;
    summing.blockSum = blockSum;
    summing.sum = sum;
    summing.count = count;
  };
  const auto take = [&](std::uint32_t value) {
    min = std::min(min, value);
    max = std::max(max, value);
    blockSum += value;
    ++counts[value];
  };
  const char* at = begin;
  // The lines of the sixteen bytes at `at`, if they are all `Digits` digits and `Cr`.
  const auto run = [&]<int Digits, bool Cr>(std::uint64_t masks) {
    constexpr LineRun kRun = RunOf(Digits, Cr);
    constexpr std::uint32_t kMost = [] {
      std::uint32_t most = 9;
      for (int i = 1; i < Digits; ++i) most = most * 10 + 9;
      return most;
    }();
    constexpr std::ptrdiff_t kWidth = Digits + 1 + (Cr ? 1 : 0);
    bool any = false;
    // Sixteen bytes after sixteen bytes as long as they are lines of this width.
    for (;;) {
      if ((masks & kRun.mask) != kRun.pattern || untilBlock < kRun.lines) return any;
      std::uint32_t values[kRun.lines];
      std::uint32_t most = 0;
      for (int k = 0; k < kRun.lines; ++k) {
        values[k] = DigitsValue<Digits>(at + k * kWidth);
        most = std::max(most, values[k]);
      }
      if (lagSize < kMost && most > lagSize) return any;
      std::uint32_t least = values[0];
      std::uint32_t total = values[0];
      for (int k = 1; k < kRun.lines; ++k) {
        least = std::min(least, values[k]);
        total += values[k];
      }
      min = std::min(min, least);
      max = std::max(max, most);
      blockSum += total;
      if constexpr (kMost <= kMostInRuns) {
        for (int k = 0; k < kRun.lines; ++k) ++lanes[values[k] * kLanes + k % kLanes];
      } else {
        // Counts of five and six digits (a growth curve's) straight into the histogram: there
        // are two a run, seldom equal.
        for (int k = 0; k < kRun.lines; ++k) ++counts[values[k]];
      }
      untilBlock -= kRun.lines;
      count += kRun.lines;
      at += kRun.lines * kWidth;
      any = true;
      if (end - at < 16) return true;
      masks = AllMasks(LineMasksOf(at));
    }
  };
#if LEXIDRIFT_SSE2
  // Lines of two digits and CR LF, which most series are made of (those of L = 100 wholly): their
  // values are made, compared, summed and kept sixteen bytes, four lines, at a time.
  const auto twoDigitRuns = [&] {
    constexpr LineRun kRun = RunOf(2, true);
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i low = _mm_set1_epi32(0xFFFF);
    const __m128i lagLimit = _mm_set1_epi32(static_cast<int>(std::min<std::uint32_t>(lagSize, 99)));
    __m128i least = _mm_set1_epi16(0x7FFF);
    __m128i most = _mm_setzero_si128();
    __m128i total = _mm_setzero_si128();
    // No lane of `total` can reach 2^31 within this many lines.
    std::uint32_t budget = std::min<std::uint32_t>(untilBlock, 1 << 24);
    bool any = false;
    while (end - at >= 16 && budget >= kRun.lines) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      const __m128i less = _mm_sub_epi8(bytes, zero);
      const std::uint64_t masks =
          AllMasks({static_cast<std::uint32_t>(
                        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(less, nine), less))),
                    static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr))),
                    static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)))});
      if (masks != kRun.pattern) break;
      // Each line's first two bytes are the low half of a 32-bit lane: tens, then ones.
      const __m128i tens = _mm_and_si128(less, _mm_set1_epi16(0xFF));
      const __m128i values = _mm_and_si128(
          _mm_add_epi16(_mm_mullo_epi16(tens, _mm_set1_epi16(10)), _mm_srli_epi16(less, 8)), low);
      if (lagSize < 99 && _mm_movemask_epi8(_mm_cmpgt_epi32(values, lagLimit)) != 0) break;
      least = _mm_min_epi16(least, values);
      most = _mm_max_epi16(most, values);
      total = _mm_add_epi32(total, values);
      ++lanes[static_cast<std::uint32_t>(_mm_cvtsi128_si32(values)) * kLanes];
      ++lanes[static_cast<std::uint32_t>(_mm_extract_epi16(values, 2)) * kLanes + 1];
      ++lanes[static_cast<std::uint32_t>(_mm_extract_epi16(values, 4)) * kLanes + 2];
      ++lanes[static_cast<std::uint32_t>(_mm_extract_epi16(values, 6)) * kLanes + 3];
      at += 16;
      budget -= kRun.lines;
      untilBlock -= kRun.lines;
      count += kRun.lines;
      any = true;
    }
    if (!any) return false;
    least = _mm_min_epi16(least, _mm_shuffle_epi32(least, 0x4E));
    least = _mm_min_epi16(least, _mm_shuffle_epi32(least, 0xB1));
    most = _mm_max_epi16(most, _mm_shuffle_epi32(most, 0x4E));
    most = _mm_max_epi16(most, _mm_shuffle_epi32(most, 0xB1));
    total = _mm_add_epi32(total, _mm_shuffle_epi32(total, 0x4E));
    total = _mm_add_epi32(total, _mm_shuffle_epi32(total, 0xB1));
    // The values are the 32-bit lanes' low halves, which the shuffles never mix with the high.
    min = std::min(min, static_cast<std::uint32_t>(_mm_cvtsi128_si32(least) & 0xFFFF));
    max = std::max(max, static_cast<std::uint32_t>(_mm_cvtsi128_si32(most) & 0xFFFF));
    blockSum += static_cast<std::uint32_t>(_mm_cvtsi128_si32(total));
    return true;
  };
#endif
  while (at < end) {
    if (untilBlock == 0) {
      if (!blocks.empty()) blocks.back() = {min, max, blockSum};
      sum += blockSum;
      blocks.emplace_back();
      offsets.push_back(std::uint64_t{offset + static_cast<std::uint64_t>(at - begin)});
      prefix.push_back(std::uint64_t{sum});
      min = UINT32_MAX;
      max = 0;
      blockSum = 0;
      untilBlock = blockSize;
    }
    if (end - at >= 16) {
      const LineMasks masks = LineMasksOf(at);
      const std::uint64_t all = AllMasks(masks);
      const int digits = std::countr_one(masks.digits);
      const bool cr = (masks.crs >> digits & 1) != 0;
      bool done = false;
      switch (digits * 2 + (cr ? 1 : 0)) {
        case 2:
          done = run.template operator()<1, false>(all);
          break;
        case 3:
          done = run.template operator()<1, true>(all);
          break;
        case 4:
          done = run.template operator()<2, false>(all);
          break;
        case 5:
#if LEXIDRIFT_SSE2
          done = twoDigitRuns();
#else
          done = run.template operator()<2, true>(all);
#endif
          break;
        case 6:
          done = run.template operator()<3, false>(all);
          break;
        case 7:
          done = run.template operator()<3, true>(all);
          break;
        case 8:
          done = run.template operator()<4, false>(all);
          break;
        case 9:
          done = run.template operator()<4, true>(all);
          break;
        case 10:
          done = run.template operator()<5, false>(all);
          break;
        case 11:
          done = run.template operator()<5, true>(all);
          break;
        case 12:
          done = run.template operator()<6, false>(all);
          break;
        case 13:
          done = run.template operator()<6, true>(all);
          break;
        default:
          break;
      }
      if (done) continue;
    }
    const char* const start = at;
    std::uint32_t value = 0;
    if (!ParseLine(at, lagSize, value, what)) {
      keep();
      return start;
    }
    take(value);
    --untilBlock;
    ++count;
  }
  keep();
  return nullptr;
}

// Puts the open block's figures into `blocks` and adds them to the sum, and the lanes' counts
// to the histogram.
void FinishSumming(std::vector<SeriesBlock>& blocks, Summing& summing) {
  if (!blocks.empty()) blocks.back() = {summing.min, summing.max, summing.blockSum};
  summing.sum += summing.blockSum;
  summing.blockSum = 0;
  for (std::size_t i = 0; i < summing.laneCounts.size(); ++i) {
    summing.counts[i / kLanes] += summing.laneCounts[i];
  }
  std::fill(summing.laneCounts.begin(), summing.laneCounts.end(), 0);
}

// The bytes of read-back values that all summaries keep (SeriesSummary::kValuesBudget).
std::atomic<std::uint64_t> keptValueBytes{0};

// Takes `bytes` of the budget for kept values; false, taking nothing, if they would overrun it.
bool ChargeKept(std::uint64_t bytes) {
  std::uint64_t kept = keptValueBytes.load(std::memory_order_relaxed);
  do {
    if (kept + bytes > SeriesSummary::kValuesBudget) return false;
  } while (!keptValueBytes.compare_exchange_weak(kept, kept + bytes, std::memory_order_relaxed));
  return true;
}

// Puts in `values` those of the lines in bytes [from, to) of the series report at `path`, `count`
// of them, checking that it still has `fileSize` bytes and those lines; `firstLine` numbers the
// first. The bytes are read a piece at a time (kReadBytes at most) into the thread's buffer, and
// `values` keeps its memory from one read to the next: fresh pages cost this machine more than
// reading and parsing.
void ReadStretch(const std::string& path, std::uint64_t fileSize, std::uint64_t from,
                 std::uint64_t to, std::uint64_t firstLine, std::uint64_t count,
                 std::vector<std::uint32_t>& values) {
  // One for each thread, however many summaries it reads back: a corpus's thousands of series
  // would otherwise hold a piece each.
  thread_local std::vector<char> buffer;
  values.clear();
  if (count == 0) return;
  const ReadOnlyFile file(path);
  const auto changed = [&] {
    return ReportReadError(ReportLineMessage(path, firstLine + values.size(),
                                             "the report has changed since it was read"));
  };
  if (file.Size() != fileSize) throw changed();
  values.reserve(count);
  // A piece, or the stretch where it is shorter, and one spare byte for the line feed put after
  // a last line that has none.
  const auto pieceBytes = static_cast<std::size_t>(std::min<std::uint64_t>(kReadBytes, to - from));
  if (buffer.size() < pieceBytes + 1) buffer.resize(pieceBytes + 1);
  char* const data = buffer.data();
  std::uint64_t at = from;  // the file offset of data[0]
  std::size_t have = 0;     // bytes in the buffer
  while (at + have < to) {
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(pieceBytes - have, to - at - have));
    if (file.ReadAt(data + have, want, at + have) != want) throw changed();
    have += want;
    const bool atEnd = at + have == to;
    // Whole lines only, and at the end everything, ending with a line feed. A line that fills
    // a piece cannot be one of the report's.
    std::size_t parseEnd = have;
    if (!atEnd) {
      const char* const lastBreak = LastBreak(data, have);
      if (!lastBreak) throw changed();
      parseEnd = static_cast<std::size_t>(lastBreak - data) + 1;
    } else if (data[have - 1] != '\n') {
      data[parseEnd++] = '\n';
    }
    const char* what = nullptr;
    const char* bad = ParseLines(data, data + parseEnd, at, UINT32_MAX, what,
                                 [&](std::uint32_t value, std::uint64_t) {
                                   if (values.size() < count) values.push_back(value);
                                 });
    if (bad) throw changed();
    if (atEnd) break;
    std::memmove(data, data + parseEnd, have - parseEnd);
    at += parseEnd;
    have -= parseEnd;
  }
  if (values.size() != count) throw changed();
}

std::uint64_t LineOf(const char* begin, const char* at, std::uint64_t linesBefore) {
  return linesBefore + 1 + static_cast<std::uint64_t>(std::count(begin, at, '\n'));
}

}  // namespace

std::string ReadWholeReport(const std::string& path) {
  const ReadOnlyFile file(path);
  std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
  bytes.resize(file.ReadAt(bytes.data(), bytes.size(), 0));
  return bytes;
}

std::string ReportLineMessage(const std::string& path, std::uint64_t line, std::string_view what) {
  std::string message = "File \"" + path + "\", line " + std::to_string(line) + ": ";
  message += what;
  return message;
}

SeriesSummary SeriesSummary::Read(const std::string& path, std::uint32_t lagSize,
                                  std::vector<std::uint64_t>& histogram, std::uint32_t blockSize,
                                  ReadProgress* progress, const SeriesReadOptions& options) {
  SeriesSummary summary;
  summary.path_ = path;
  summary.blockSize_ = std::max<std::uint32_t>(blockSize, 1);
  histogram.assign(std::size_t{lagSize} + 1, 0);
  const ReadOnlyFile file(path);
  file.AdviseSequential();
  summary.fileSize_ = file.Size();
  const std::uint64_t expectedBlocks = file.Size() / 3 / summary.blockSize_ + 1;
  summary.blocks_.reserve(expectedBlocks);
  summary.offsets_.reserve(expectedBlocks);
  summary.blockPrefix_.reserve(expectedBlocks);

  // One spare byte for the line feed put after a last line that has none.
  // No more than the file holds: a corpus's small reports would each take a whole piece from the
  // heap of the thread reading them.
  const std::size_t pieceBytes = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(file.Size(), 1, std::max<std::size_t>(options.pieceBytes, 1)));
  const auto buffer = std::make_unique_for_overwrite<char[]>(pieceBytes + 1);
  std::size_t have = 0;         // bytes in the buffer
  std::uint64_t at = 0;         // the file offset of buffer[0]
  std::uint64_t linesDone = 0;  // lines before buffer[0]
  std::uint64_t* const counts = histogram.data();
  std::uint32_t untilBlock = 0;  // trials left in the current block
  SeriesBlock* block = nullptr;
  std::uint64_t sum = 0;
  std::uint64_t count = 0;
  // The plain parse's bookkeeping, value by value.
  const auto take = [&](std::uint32_t value, std::uint64_t offset) {
    if (untilBlock == 0) {
      summary.blocks_.push_back({value, value, 0});
      summary.offsets_.push_back(offset);
      summary.blockPrefix_.push_back(sum);
      block = &summary.blocks_.back();
      untilBlock = summary.blockSize_;
    }
    --untilBlock;
    block->min = std::min(block->min, value);
    block->max = std::max(block->max, value);
    block->sum += value;
    sum += value;
    ++counts[value];
    ++count;
  };
  Summing summing(counts, lagSize, summary.blockSize_);  // the fast parse's

  bool first = true;
  for (;;) {
    const std::size_t got = file.ReadAt(buffer.get() + have, pieceBytes - have, at + have);
    if (progress) {
      progress->bytes.fetch_add(got, std::memory_order_relaxed);
      if (progress->cancel.load(std::memory_order_relaxed)) throw ReadCancelled();
    }
    have += got;
    const bool atEnd = got == 0 || at + have >= file.Size();
    std::size_t skip = 0;
    if (first && have >= 3 && std::memcmp(buffer.get(), "\xEF\xBB\xBF", 3) == 0) skip = 3;
    first = false;
    // Whole lines only; at the end of the file, or when a line fills the buffer (no valid one
    // could), everything, ending with a line feed.
    std::size_t parseEnd = have;
    if (!atEnd) {
      const char* const lastBreak = LastBreak(buffer.get(), have);
      if (lastBreak) parseEnd = static_cast<std::size_t>(lastBreak - buffer.get()) + 1;
    }
    if (parseEnd == have && (have == 0 || buffer[have - 1] != '\n')) {
      if (have > skip || !atEnd) buffer[parseEnd++] = '\n';
    }
    const char* what = nullptr;
    const char* const begin = buffer.get() + skip;
    const char* const end = buffer.get() + parseEnd;
    const char* const bad =
        options.plainParse ? ParseLines(begin, end, at + skip, lagSize, what, take)
                           : ParseLinesFast(begin, end, at + skip, lagSize, what, summary.blocks_,
                                            summary.offsets_, summary.blockPrefix_, summing);
    if (bad) {
      throw ReportReadError(ReportLineMessage(path, LineOf(begin, bad, linesDone), what));
    }
    linesDone = options.plainParse ? count : summing.count;
    if (atEnd) break;
    // The part line left over moves to the front.
    const std::size_t used = std::min(parseEnd, have);
    std::memmove(buffer.get(), buffer.get() + used, have - used);
    at += used;
    have -= used;
  }
  if (!options.plainParse) {
    FinishSumming(summary.blocks_, summing);
    count = summing.count;
    sum = summing.sum;
  }
  summary.count_ = count;
  summary.sum_ = sum;
  return summary;
}

SeriesSummary::SeriesSummary(SeriesSummary&& other) noexcept { *this = std::move(other); }

SeriesSummary& SeriesSummary::operator=(SeriesSummary&& other) noexcept {
  if (this == &other) return *this;
  ReleaseValues();
  path_ = std::move(other.path_);
  blockSize_ = other.blockSize_;
  count_ = other.count_;
  sum_ = other.sum_;
  fileSize_ = other.fileSize_;
  blocks_ = std::move(other.blocks_);
  offsets_ = std::move(other.offsets_);
  blockPrefix_ = std::move(other.blockPrefix_);
  cached_ = std::move(other.cached_);
  cachedFirst_ = other.cachedFirst_;
  cachedCharge_ = std::exchange(other.cachedCharge_, 0);
  other.cached_ = {};
  other.cachedFirst_ = 0;
  return *this;
}

SeriesSummary::~SeriesSummary() { ReleaseValues(); }

void SeriesSummary::ReleaseValues() const {
  std::vector<std::uint32_t>().swap(cached_);
  cachedFirst_ = 0;
  keptValueBytes.fetch_sub(std::exchange(cachedCharge_, 0), std::memory_order_relaxed);
}

std::uint64_t SeriesSummary::KeptValueBytes() {
  return keptValueBytes.load(std::memory_order_relaxed);
}

std::span<const std::uint32_t> SeriesSummary::Values(std::uint64_t first,
                                                     std::uint64_t count) const {
  first = std::min(first, count_);
  count = std::min(count, count_ - first);
  if (count == 0) return {};
  if (cachedCharge_ > 0 && first >= cachedFirst_ &&
      first + count <= cachedFirst_ + cached_.size()) {
    return std::span<const std::uint32_t>(cached_).subspan(first - cachedFirst_, count);
  }
  // A stretch as long again on either side, so that panning reads seldom: kept while the budget
  // allows, else read into the thread's own values, which the next call reuses.
  const std::uint64_t from = first - std::min(first, count);
  const std::uint64_t end = std::min(count_, first + 2 * count);
  const std::uint64_t stretchFirst = from / blockSize_ * blockSize_;
  const std::uint64_t stretchEnd =
      std::min(count_, (end + blockSize_ - 1) / blockSize_ * blockSize_);
  const std::uint64_t bytes = (stretchEnd - stretchFirst) * sizeof(std::uint32_t);
  ReleaseValues();
  thread_local std::vector<std::uint32_t> unkept;
  std::vector<std::uint32_t>& values = ChargeKept(bytes) ? cached_ : unkept;
  if (&values == &cached_) cachedCharge_ = bytes;
  try {
    ReadBlocks(from, end, values);
  } catch (...) {
    ReleaseValues();  // nothing kept rather than part of a stretch
    throw;
  }
  if (&values == &cached_) cachedFirst_ = stretchFirst;
  return std::span<const std::uint32_t>(values).subspan(first - stretchFirst, count);
}

void SeriesSummary::ReadBlocks(std::uint64_t first, std::uint64_t end,
                               std::vector<std::uint32_t>& values) const {
  const std::uint64_t firstBlock = first / blockSize_;
  const std::uint64_t endBlock = (end + blockSize_ - 1) / blockSize_;
  const std::uint64_t to = endBlock < offsets_.size() ? offsets_[endBlock] : fileSize_;
  ReadStretch(path_, fileSize_, offsets_[firstBlock], to, firstBlock * blockSize_ + 1,
              std::min(count_, endBlock * blockSize_) - firstBlock * blockSize_, values);
}

namespace {

// The first trial of column c (c = columns: the end of the last): the least t with
// from + c w <= t, w = (to - from) / columns, within [0, count).
std::uint64_t Bound(double from, double to, int columns, int c, std::uint64_t count) {
  const double x = c == columns ? to : from + (to - from) * c / columns;
  const double first = std::ceil(x);
  return first <= 0                            ? 0
         : first >= static_cast<double>(count) ? count
                                               : static_cast<std::uint64_t>(first);
}

// The first trial of each column, and the end of the last: the trials t with
// from + c w <= t < from + (c + 1) w, w = (to - from) / columns, within [0, count).
std::vector<std::uint64_t> Bounds(double from, double to, int columns, std::uint64_t count) {
  std::vector<std::uint64_t> bounds(static_cast<std::size_t>(std::max(columns, 0)) + 1);
  for (int c = 0; c <= columns; ++c) {
    bounds[static_cast<std::size_t>(c)] = Bound(from, to, columns, c, count);
  }
  return bounds;
}

}  // namespace

SeriesColumns SeriesSummary::Columns(double from, double to, int columns) const {
  SeriesColumns result;
  result.columns.resize(static_cast<std::size_t>(std::max(columns, 0)));
  if (columns <= 0 || !(to > from) || count_ == 0) return result;
  std::vector<std::uint64_t> bounds = Bounds(from, to, columns, count_);
  result.fromBlocks = (to - from) / columns >= blockSize_;
  if (result.fromBlocks) {
    for (std::uint64_t& bound : bounds) {
      bound = std::min(count_, (bound + blockSize_ / 2) / blockSize_ * blockSize_);
    }
  }
  const std::uint64_t first = bounds.front();
  const std::span<const std::uint32_t> values =
      result.fromBlocks ? std::span<const std::uint32_t>() : Values(first, bounds.back() - first);
  for (std::size_t c = 0; c < result.columns.size(); ++c) {
    SeriesColumn& column = result.columns[c];
    column.first = bounds[c];
    column.end = bounds[c + 1];
    if (column.Empty()) continue;
    std::uint64_t sum = 0;
    if (result.fromBlocks) {
      const std::size_t endBlock = (column.end + blockSize_ - 1) / blockSize_;
      column.min = UINT32_MAX;
      for (std::size_t b = column.first / blockSize_; b < endBlock; ++b) {
        column.min = std::min(column.min, blocks_[b].min);
        column.max = std::max(column.max, blocks_[b].max);
        sum += blocks_[b].sum;
      }
    } else {
      const auto stretch = values.subspan(column.first - first, column.end - column.first);
      const auto [min, max] = std::minmax_element(stretch.begin(), stretch.end());
      column.min = *min;
      column.max = *max;
      for (const std::uint32_t value : stretch) sum += value;
    }
    column.mean = static_cast<double>(sum) / static_cast<double>(column.end - column.first);
  }
  return result;
}

SeriesColumn SeriesSummary::ColumnAt(double from, double to, int columns, int c,
                                     bool* fromBlocks) const {
  SeriesColumn column;
  const bool blocks = columns > 0 && (to - from) / columns >= blockSize_;
  if (fromBlocks) *fromBlocks = blocks;
  if (columns <= 0 || c < 0 || c >= columns || !(to > from) || count_ == 0) return column;
  column.first = Bound(from, to, columns, c, count_);
  column.end = Bound(from, to, columns, c + 1, count_);
  if (blocks) {
    for (std::uint64_t* bound : {&column.first, &column.end}) {
      *bound = std::min(count_, (*bound + blockSize_ / 2) / blockSize_ * blockSize_);
    }
  }
  if (column.Empty()) return column;
  std::uint64_t sum = 0;
  if (blocks) {
    const std::size_t endBlock = (column.end + blockSize_ - 1) / blockSize_;
    column.min = UINT32_MAX;
    for (std::size_t b = column.first / blockSize_; b < endBlock; ++b) {
      column.min = std::min(column.min, blocks_[b].min);
      column.max = std::max(column.max, blocks_[b].max);
      sum += blocks_[b].sum;
    }
  } else {
    const auto values = Values(column.first, column.end - column.first);
    const auto [min, max] = std::minmax_element(values.begin(), values.end());
    column.min = *min;
    column.max = *max;
    for (const std::uint32_t value : values) sum += value;
  }
  column.mean = static_cast<double>(sum) / static_cast<double>(column.end - column.first);
  return column;
}

std::uint64_t SeriesSummary::PrefixSum(std::uint64_t end) const {
  if (end >= count_) return sum_;
  const std::uint64_t block = end / blockSize_;
  std::uint64_t sum = blockPrefix_[block];
  const std::uint64_t blockStart = block * blockSize_;
  if (end == blockStart) return sum;
  // Within the values kept, or else from a read of its block alone that leaves them be.
  if (cachedCharge_ > 0 && blockStart >= cachedFirst_ && end <= cachedFirst_ + cached_.size()) {
    for (std::uint64_t t = blockStart; t < end; ++t) sum += cached_[t - cachedFirst_];
    return sum;
  }
  std::vector<std::uint32_t> values;
  ReadBlocks(blockStart, end, values);
  for (std::uint64_t t = blockStart; t < end; ++t) sum += values[t - blockStart];
  return sum;
}

std::vector<double> SeriesSummary::RollingMeans(const SeriesColumns& columns,
                                                std::uint64_t width) const {
  std::vector<double> means(columns.columns.size(), std::numeric_limits<double>::quiet_NaN());
  if (width == 0) return means;
  if (columns.fromBlocks) {
    width = std::max<std::uint64_t>(1, (width + blockSize_ / 2) / blockSize_) * blockSize_;
  }
  for (std::size_t c = 0; c < means.size(); ++c) {
    const SeriesColumn& column = columns.columns[c];
    if (column.Empty() || column.end < width) continue;
    means[c] = static_cast<double>(PrefixSum(column.end) - PrefixSum(column.end - width)) /
               static_cast<double>(width);
  }
  return means;
}

}  // namespace lexidrift
