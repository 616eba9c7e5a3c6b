/*
 * Loads the reports written for one text and refuses them unless they agree with one another. Any
 * one report's path leads to a shared base name, from which the paths of the others are built. The
 * two distributions are read first, because they give the lag size and trial count that the series
 * and the growth curve are checked against. Those longer files are then read at the same time on
 * separate threads, which share one progress object and its cancel flag. What fails a check is
 * thrown as a ReportReadError naming the file and, where there is one, the line.
 */
#include "lexidrift/ReportSet.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <exception>
#include <fstream>
#include <string_view>
#include <thread>

#include "core/platform/Platform.h"

namespace lexidrift {

namespace {

// `File "<path>": <what>`, or with the line when there is one (from 1).
[[noreturn]] void Fault(const std::string& path, std::uint64_t line, const std::string& what) {
  if (line > 0) throw ReportReadError(ReportLineMessage(path, line, what));
  throw ReportReadError("File \"" + path + "\": " + what);
}

// The whole text must be digits: "12x", "-1", an empty string and a value past 64 bits all give
// nothing.
std::optional<std::uint64_t> Number(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return {};
  return value;
}

// Three labelled lines come first (trials, tokens, sum), then one count per line, where the count
// at index k is the number of trials with value k. The summary is recomputed from the counts: 0, 2
// and 3 mean lag size 2, 5 trials, 5 * 2 = 10 tokens and a sum of 2 * 1 + 3 * 2 = 8.
DistributionReport ReadDistribution(const std::string& path, ReportKind kind) {
  const std::array<std::string_view, 3> labels = {kTrialsLabel, Report(kind).tokensLabel,
                                                  Report(kind).sumLabel};
  const std::string bytes = ReadWholeReport(path);
  std::string_view text = bytes;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (text.ends_with('\n')) text.remove_suffix(1);
  DistributionReport distribution;
  std::uint64_t line = 0;
  std::uint64_t weighted = 0;
  std::uint64_t countSum = 0;
  while (!text.empty() || line == 0) {
    const std::size_t end = text.find('\n');
    std::string_view content = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (content.ends_with('\r')) content.remove_suffix(1);
    ++line;
    if (line <= labels.size()) {
      const std::string_view label = labels[line - 1];
      const auto value = content.starts_with(label) && content.size() > label.size() &&
                                 content[label.size()] == '\t'
                             ? Number(content.substr(label.size() + 1))
                             : std::nullopt;
      if (!value) Fault(path, line, "not \"" + std::string(label) + "\", a tab and a number");
      (line == 1   ? distribution.trials
       : line == 2 ? distribution.tokens
                   : distribution.sum) = *value;
      continue;
    }
    const auto count = Number(content);
    if (!count) Fault(path, line, "not a number");
    // The size before the push is this count's own index, and so the value it counts; the push has
    // to come after.
    weighted += *count * distribution.counts.size();
    countSum += *count;
    distribution.counts.push_back(*count);
  }
  // The line named is the one where the first count was due. Past this check there is at least one
  // count, so taking 1 from the size below cannot wrap round.
  if (distribution.counts.empty()) Fault(path, line + 1, "no counts after the summary lines");
  const std::uint64_t lag = distribution.counts.size() - 1;
  if (countSum != distribution.trials) {
    Fault(path, 1,
          std::to_string(distribution.trials) + " trials, but the counts add up to " +
              std::to_string(countSum));
  }
  if (distribution.tokens != distribution.trials * lag) {
    Fault(path, 2,
          std::to_string(distribution.tokens) + " tokens, not the trials times the lag size " +
              std::to_string(lag));
  }
  if (distribution.sum != weighted) {
    Fault(path, 3,
          "a sum of " + std::to_string(distribution.sum) + ", but the counts give " +
              std::to_string(weighted));
  }
  return distribution;
}

// Reads a series and checks it against its distribution (at `distPath`).
SeriesSummary ReadSeries(const std::string& path, const std::string& distPath,
                         const DistributionReport& distribution, std::uint32_t blockSize,
                         ReadProgress* progress) {
  // Filled while the series is read, so that the distribution can be compared without a second
  // pass.
  std::vector<std::uint64_t> histogram;
  const auto lagSize = static_cast<std::uint32_t>(distribution.counts.size() - 1);
  SeriesSummary series = SeriesSummary::Read(path, lagSize, histogram, blockSize, progress);
  if (series.Count() != distribution.trials) {
    Fault(path, 0,
          std::to_string(series.Count()) + " lines, but \"" + distPath + "\" counts " +
              std::to_string(distribution.trials) + " trials");
  }
  for (std::size_t k = 0; k < histogram.size(); ++k) {
    if (histogram[k] != distribution.counts[k]) {
      Fault(distPath, 4 + k,
            std::to_string(distribution.counts[k]) + " trials of " + std::to_string(k) +
                ", but \"" + path + "\" has " + std::to_string(histogram[k]));
    }
  }
  return series;
}

// The last number of a report of number lines: the greatest of a growth curve.
std::uint32_t LastNumber(const std::string& path) {
  // Opened at its end, so that tellg gives the size and only the tail is read, however long the
  // report.
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) Fault(path, 0, "cannot be read");
  const std::streamoff size = file.tellg();
  // Sixteen bytes hold the longest 32-bit number, ten digits, with its line end and part of the
  // line before.
  const std::streamoff from = std::max<std::streamoff>(0, size - 16);
  std::string tail(static_cast<std::size_t>(size - from), '\0');
  file.seekg(from);
  file.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r')) tail.pop_back();
  // The digits after the last other character are the last line's number: "12\n345" gives 345. An
  // empty file leaves the value at 0.
  const std::size_t start = tail.find_last_not_of("0123456789");
  const std::string_view digits =
      std::string_view(tail).substr(start == std::string::npos ? 0 : start + 1);
  std::uint32_t value = 0;
  if (!digits.empty()) {
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A number too great for 32 bits ends here as well.
    if (error != std::errc() || end != digits.data() + digits.size()) {
      Fault(path, 0, "its last line is not a number of types");
    }
  }
  return value;
}

// The last line's value goes to the reader where a series passes its lag size. Without a token
// count, the line count is not checked and the step is left as it was.
GrowthCurve ReadGrowth(const std::string& path, std::optional<std::uint64_t> tokens,
                       std::uint32_t blockSize, ReadProgress* progress) {
  GrowthCurve curve;
  curve.most = LastNumber(path);
  std::vector<std::uint64_t> histogram;  // not wanted: counts up to the last line's value
  curve.series = SeriesSummary::Read(path, curve.most, histogram, blockSize, progress);
  const std::uint64_t lines = curve.series.Count();
  if (tokens && lines > *tokens) {
    Fault(path, 0,
          std::to_string(lines) + " lines, more than the text's " + std::to_string(*tokens) +
              " tokens");
  }
  // Whole division, rounded down: 1057 tokens over 105 lines give a step of 10.
  if (tokens && lines > 0) curve.step = *tokens / lines;
  return curve;
}

}  // namespace

// The length of the text, not the tokens of a distribution, which count a word once for each
// window it is in. A window of L words fits N - L + 1 times into N words, so 5 trials at lag size
// 2 mean 6 words. Without trials the length cannot be told.
std::optional<std::uint64_t> ReportSet::Tokens() const {
  if (Trials() == 0) return {};
  return Trials() + lagSize - 1;
}

// The sum over all trials divided by trials times lag size, which is the mean share of types in a
// window: 8 / 10 = 0.8. Empty rather than a division by zero when there are no tokens.
std::optional<double> ReportSet::Mattr() const {
  if (typeDist.tokens == 0) return {};
  return static_cast<double>(typeDist.sum) / static_cast<double>(typeDist.tokens);
}

std::optional<double> ReportSet::HapaxRatio() const {
  if (hapaxDist.tokens == 0) return {};
  return static_cast<double>(hapaxDist.sum) / static_cast<double>(hapaxDist.tokens);
}

// Takes off the suffix that matches; a path that ends with none of them gives nothing.
std::optional<std::string> ReportSetBase(std::string_view path) {
  for (const ReportKind kind : WrittenKinds(true)) {
    const std::string_view suffix = Report(kind).suffix;
    if (path.ends_with(suffix)) {
      return std::string(path.substr(0, path.size() - suffix.size()));
    }
  }
  return {};
}

// Joined as in a sentence, with commas and an "and" before the last.
std::string ReportSuffixes() {
  std::string list;
  for (std::size_t i = 0; i < kReports.size(); ++i) {
    if (i > 0) list += i + 1 == kReports.size() ? " and " : ", ";
    list += kReports[i].suffix;
  }
  return list;
}

// Reports that are missing or are not regular files add nothing, and a path that is no report's
// name gives 0.
std::uint64_t ReportSetBytes(const std::string& path) {
  const auto base = ReportSetBase(path);
  if (!base) return 0;
  std::uint64_t bytes = 0;
  for (const ReportKind kind : WrittenKinds(true)) {
    platform::FileStatus status;
    if (platform::Status(ReportName(*base, kind), true, status) == 0 &&
        status.kind == platform::FileKind::Regular) {
      bytes += status.size;
    }
  }
  return bytes;
}

ReportSet LoadReportSet(const std::string& path, std::uint32_t blockSize, ReadProgress* progress) {
  ReportSet set;
  const auto base = ReportSetBase(path);
  if (!base) {
    Fault(path, 0, "not a report: its name ends with none of " + ReportSuffixes());
  }
  set.base = *base;
  const std::string typeDistPath = set.Path(ReportKind::TypeDistribution);
  const std::string hapaxDistPath = set.Path(ReportKind::HapaxDistribution);
  set.typeDist = ReadDistribution(typeDistPath, ReportKind::TypeDistribution);
  set.hapaxDist = ReadDistribution(hapaxDistPath, ReportKind::HapaxDistribution);
  // The lag size is taken from the type distribution alone, so the hapax one must have as many
  // counts.
  if (set.hapaxDist.counts.size() != set.typeDist.counts.size()) {
    Fault(hapaxDistPath, 0,
          std::to_string(set.hapaxDist.counts.size()) + " counts, but \"" + typeDistPath +
              "\" has " + std::to_string(set.typeDist.counts.size()));
  }
  if (set.hapaxDist.trials != set.typeDist.trials) {
    Fault(hapaxDistPath, 1,
          std::to_string(set.hapaxDist.trials) + " trials, but \"" + typeDistPath + "\" has " +
              std::to_string(set.typeDist.trials));
  }
  // Keeps the cast below, and the same one in ReadSeries, from cutting the lag size short.
  if (set.typeDist.counts.size() - 1 > UINT32_MAX) Fault(typeDistPath, 0, "too many counts");
  // Must be set before the threads start, since the growth reader calls Tokens(), which uses it.
  set.lagSize = static_cast<std::uint32_t>(set.typeDist.counts.size() - 1);

  // The two series side by side, and the growth curve beside them where there is one; the first
  // fault stops the other reads.
  ReadProgress own;
  // Without a caller's progress a local one serves, as the readers need a common cancel flag
  // either way.
  ReadProgress& shared = progress ? *progress : own;
  const std::string growthPath = set.Path(ReportKind::Growth);
  platform::FileStatus growthStatus;
  // The growth curve is optional: where its file is missing, the set loads without it.
  const bool growth = platform::Status(growthPath, true, growthStatus) == 0 &&
                      growthStatus.kind == platform::FileKind::Regular;
  std::exception_ptr growthFault;
  std::thread growthReader;
  if (growth) {
    // Each reader fills its own member of the set and only reads what was loaded before. Its
    // exception is kept for later, because one that left the thread's function would end the
    // program.
    growthReader = std::thread([&] {
      try {
        set.growth = ReadGrowth(growthPath, set.Tokens(), blockSize, &shared);
      } catch (...) {
        growthFault = std::current_exception();
        shared.cancel = true;
      }
    });
  }
  std::exception_ptr hapaxFault;
  std::thread hapaxReader([&] {
    try {
      set.hapaxSeries = ReadSeries(set.Path(ReportKind::HapaxSeries), hapaxDistPath, set.hapaxDist,
                                   blockSize, &shared);
    } catch (...) {
      hapaxFault = std::current_exception();
      shared.cancel = true;
    }
  });
  std::exception_ptr typeFault;
  // Caught here too, so that the joins below are reached: destroying a thread not yet joined would
  // end the program.
  try {
    set.typeSeries = ReadSeries(set.Path(ReportKind::TypeSeries), typeDistPath, set.typeDist,
                                blockSize, &shared);
  } catch (...) {
    typeFault = std::current_exception();
    shared.cancel = true;
  }
  hapaxReader.join();
  if (growthReader.joinable()) growthReader.join();
  // A real fault rather than the stop it caused in the other reads.
  for (const std::exception_ptr& fault : {typeFault, hapaxFault, growthFault}) {
    if (!fault) continue;
    try {
      // Any exception but ReadCancelled leaves the function from here, the type series' first,
      // then the hapax series', then the growth curve's.
      std::rethrow_exception(fault);
    } catch (const ReadCancelled&) {
    }
  }
  // Reached with a fault only when each one was a ReadCancelled, so the caller learns of the stop
  // and gets no half-filled set.
  if (typeFault || hapaxFault || growthFault) throw ReadCancelled();
  return set;
}

}  // namespace lexidrift
