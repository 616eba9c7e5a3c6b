/*
 * Reads a text's four reports back and checks them against one another, and writes such a set from
 * given series. A check runs from CheckReports through ReadDistribution and ReadSeries to
 * ForEachLine, which hands on each sound line without its CR LF, and Number parses the digits.
 * Totals are added up as the lines pass, and CheckReports compares them at the end. One list of
 * problems is handed down through all these steps, so a fault is noted and the checking goes on,
 * whereas WriteReportSet throws when it cannot write.
 */
#include "tests/support/Reports.h"

#include <charconv>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include "lexidrift/ReportNames.h"

namespace lexidrift::test {

namespace {

constexpr std::size_t kMostProblems = 20;  // a broken report of 2^31 lines says enough in 20

// Drops whatever comes after the list is full, so a list of exactly 20 may stand for more faults.
void Problem(std::vector<std::string>& problems, std::string text) {
  if (problems.size() < kMostProblems) problems.push_back(std::move(text));
}

// Calls `line(text, number)` for each line of a file without its CR LF, reading it 64 KiB
// at a time; a line that does not end with CR LF, or holds another CR, is a problem.
template <class F>
void ForEachLine(const std::string& path, std::vector<std::string>& problems, F&& line) {
  // Binary mode keeps the CR on Windows too, where text mode would turn CR LF into LF and make
  // sound lines fail the check below.
  std::ifstream file(path, std::ios::binary);
  if (!file) return Problem(problems, "cannot read " + path);
  std::vector<char> buffer(1 << 16);
  std::string pending;  // a line cut by the end of a chunk
  std::uint64_t number = 0;
  // A short read sets the stream's fail state but still delivers bytes, so gcount decides whether
  // a chunk is left. A file of 70000 bytes comes as 65536 and then 4464, and without the second
  // test those 4464 would be lost.
  while (file.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) ||
         file.gcount() > 0) {
    const std::string_view chunk(buffer.data(), static_cast<std::size_t>(file.gcount()));
    for (std::size_t start = 0;;) {
      const std::size_t lf = chunk.find('\n', start);
      if (lf == std::string_view::npos) {
        pending.append(chunk.substr(start));
        break;
      }
      std::string_view text = chunk.substr(start, lf - start);
      // From here `text` may be a view of `pending` itself, so `pending` is cleared only after the
      // line has been handled.
      if (!pending.empty()) text = pending.append(text);
      // Counted before the check, so a bad line keeps its place in the numbering although `line`
      // never gets it.
      ++number;
      // The first CR must be the last character: in "12\r" it is found at 2, which is size - 1,
      // but in "1\r2\r" at 1 instead of 3. For an empty text size - 1 wraps round to npos, the
      // very value find returns, so that case needs its own test.
      if (text.find('\r') != text.size() - 1 || text.empty()) {
        Problem(problems, path + " line " + std::to_string(number) + ": no CR LF");
      } else {
        line(text.substr(0, text.size() - 1), number);
      }
      pending.clear();
      start = lf + 1;
    }
  }
  if (!pending.empty()) Problem(problems, path + ": the last line has no CR LF");
}

// A report's decimal number: digits only, no leading zero; anything else is a problem.
std::uint64_t Number(std::string_view text, const std::string& where,
                     std::vector<std::string>& problems) {
  std::uint64_t value = 0;
  // from_chars takes no sign or blank here and stops at the first character that is no digit, so
  // the end must be compared as well: "12x" parses as 12 with the end before the x.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      (text[0] == '0' && text.size() > 1)) {
    Problem(problems, where + ": \"" + std::string(text) + "\" is no decimal number");
  }
  // A value goes back even after a problem, 12 for "12x" and 0 where nothing was parsed or the
  // number overflows 64 bits, so the caller's sums carry on.
  return value;
}

DistributionReport ReadDistribution(const std::string& path, std::string_view tokensLabel,
                                    std::string_view sumLabel, std::vector<std::string>& problems) {
  DistributionReport report;
  const std::string labels[] = {"Number of trials :\t", std::string(tokensLabel) + "\t",
                                std::string(sumLabel) + "\t"};
  std::uint64_t* const values[] = {&report.trials, &report.tokens, &report.sum};
  ForEachLine(path, problems, [&](std::string_view text, std::uint64_t number) {
    const std::string where = path + " line " + std::to_string(number);
    if (number <= 3) {
      const std::string& label = labels[number - 1];
      // A line shorter than its label leaves an empty number, which is noted as a second problem;
      // the min below keeps substr from throwing on it.
      if (!text.starts_with(label)) Problem(problems, where + ": \"" + std::string(text) + '"');
      *values[number - 1] =
          Number(text.substr(std::min(label.size(), text.size())), where, problems);
    } else {
      const std::uint64_t count = Number(text, where, problems);
      report.countSum += count;
      // `counts` is still this line's k, as it is raised only afterwards: the file's fourth line
      // has k = 0. Counts of 1, 2 and 3 give 0 x 1 + 1 x 2 + 2 x 3 = 8.
      report.weightedSum += report.counts * count;
      ++report.counts;
    }
  });
  return report;
}

SeriesReport ReadSeries(const std::string& path, bool keepValues,
                        std::vector<std::string>& problems) {
  SeriesReport report;
  ForEachLine(path, problems, [&](std::string_view text, std::uint64_t number) {
    const std::uint64_t value = Number(text, path + " line " + std::to_string(number), problems);
    ++report.lines;
    report.sum += value;
    if (keepValues) report.values.push_back(value);
  });
  return report;
}

void ExpectEqual(std::vector<std::string>& problems, const std::string& what, std::uint64_t actual,
                 std::uint64_t expected) {
  if (actual != expected) {
    Problem(problems,
            what + " is " + std::to_string(actual) + ", expected " + std::to_string(expected));
  }
}

}  // namespace

ReportSet CheckReports(const std::string& base, std::uint64_t lag, bool keepSeries) {
  ReportSet set;
  std::vector<std::string>& problems = set.problems;
  const std::string typeDist = ReportName(base, ReportKind::TypeDistribution);
  const std::string hapaxDist = ReportName(base, ReportKind::HapaxDistribution);
  // The labels are compared character by character, and the two reports differ: the tokens label
  // has a blank before its colon here and none in the hapax report.
  set.types = ReadDistribution(typeDist, "Number of tokens :", "Number of types:", problems);
  set.hapaxes =
      ReadDistribution(hapaxDist, "Number of tokens:", "Number of hapaxLegomena:", problems);
  set.typeSeries = ReadSeries(ReportName(base, ReportKind::TypeSeries), keepSeries, problems);
  set.hapaxSeries = ReadSeries(ReportName(base, ReportKind::HapaxSeries), keepSeries, problems);

  // The type distribution's trials are the yardstick for the other three reports. A report that
  // could not be read counts as zeros, so its one fault brings several mismatches with it.
  const std::uint64_t trials = set.types.trials;
  for (const auto& [path, dist] :
       {std::pair(typeDist, set.types), std::pair(hapaxDist, set.hapaxes)}) {
    // With lag 3 and type values 2, 3, 3 the report has 3 trials, 9 tokens and the counts 0, 0, 1,
    // 2. These add up to 3, and 2 x 1 + 3 x 2 = 8 is the sum line.
    ExpectEqual(problems, path + ": the counts", dist.counts, lag + 1);
    ExpectEqual(problems, path + ": the trials", dist.trials, trials);
    ExpectEqual(problems, path + ": the tokens", dist.tokens, dist.trials * lag);
    ExpectEqual(problems, path + ": the counts' sum", dist.countSum, dist.trials);
    ExpectEqual(problems, path + ": the sum of k x count", dist.weightedSum, dist.sum);
  }
  ExpectEqual(problems, "the type series' lines", set.typeSeries.lines, trials);
  ExpectEqual(problems, "the hapax series' lines", set.hapaxSeries.lines, trials);
  ExpectEqual(problems, "the type series' sum", set.typeSeries.sum, set.types.sum);
  ExpectEqual(problems, "the hapax series' sum", set.hapaxSeries.sum, set.hapaxes.sum);
  return set;
}

std::string SeriesText(const std::vector<std::uint32_t>& values, std::string_view lineBreak) {
  std::string text;
  for (const std::uint32_t value : values) {
    text += std::to_string(value);
    text += lineBreak;
  }
  return text;
}

std::string WriteReportSet(const std::string& folder, const std::string& base, std::uint32_t lag,
                           const std::vector<std::uint32_t>& types,
                           const std::vector<std::uint32_t>& hapaxes) {
  const auto distribution = [&](const std::vector<std::uint32_t>& series, bool ofTypes) {
    // One count for each k from 0 to lag. The lag is widened before the addition, so that where
    // size_t has 64 bits the largest 32-bit lag does not wrap to 0.
    std::vector<std::uint64_t> counts(std::size_t{lag} + 1);
    std::uint64_t sum = 0;
    for (const std::uint32_t value : series) {
      // `at` throws std::out_of_range for a value above the lag, which has no line in the report.
      ++counts.at(value);
      sum += value;
    }
    std::string text = "Number of trials :\t" + std::to_string(series.size()) + "\r\n";
    text += (ofTypes ? "Number of tokens :\t" : "Number of tokens:\t") +
            std::to_string(series.size() * lag) + "\r\n";
    text += (ofTypes ? "Number of types:\t" : "Number of hapaxLegomena:\t") + std::to_string(sum) +
            "\r\n";
    for (const std::uint64_t count : counts) text += std::to_string(count) + "\r\n";
    return text;
  };
  const auto write = [&](const std::string& suffix, const std::string& text) {
    const std::string path = folder + "/" + base + suffix;
    std::ofstream file(path, std::ios::binary);
    file << text;
    // The flush brings out a failed write while it can still be reported; a file that did not open
    // is caught here too, since its stream has already failed.
    if (!file.flush()) throw std::runtime_error("cannot write " + path);
    return path;
  };
  write("_LXTYPEDist.txt", distribution(types, true));
  write("_LXHAPXDist.txt", distribution(hapaxes, false));
  write("_LXHAPX.txt", SeriesText(hapaxes));
  // Written last because its path is the one to return.
  return write("_LXTYPE.txt", SeriesText(types));
}

}  // namespace lexidrift::test
