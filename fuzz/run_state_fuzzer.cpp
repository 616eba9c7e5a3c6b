// Feeds RunState arbitrary word streams with a lag size L from 1 to 64 and checks it against a
// window kept and recounted here:
// - after every word: Hapaxes <= Types <= L, and both equal a recount of the window;
// - after every text: its four reports, read back, hold L + 1 distribution lines that sum to
//   the trials, the sum of k x TypeDist[k] (and HapaxDist) equals the sum line, and the series
//   hold one line per trial with the recounted values.
//
// Input: the first byte picks L, the second case sensitivity; every further byte is a word from
// a small vocabulary, or 0xFF for the end of a text.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/RunState.h"
#include "fuzz/FuzzCheck.h"

namespace {

using namespace lexidrift;

// Case variants and the empty word included; the folded key is ASCII lower case.
const std::u16string kVocabulary[] = {u"a", u"b",   u"c",   u"A", u"B", u"the", u"The", u"THE",
                                      u"",  u"cat", u"Cat", u"d", u"e", u"f",   u"g",   u"\u00e9"};
constexpr std::uint8_t kEndOfTextByte = 0xFF;
constexpr int kMaxTexts = 8;  // more ends of text count as words: keeps each input quick

const std::filesystem::path& ReportFolder() {
  static const std::filesystem::path folder = [] {
    std::string pattern =
        (std::filesystem::exists("/dev/shm") ? std::string("/dev/shm") : std::string("/tmp")) +
        "/run_state_fuzzer.XXXXXX";
    FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
    std::atexit([] { std::filesystem::remove_all(ReportFolder()); });
    return std::filesystem::path(pattern);
  }();
  return folder;
}

std::u16string Key(const std::u16string& word, bool caseSensitive) {
  std::u16string key = word;
  if (!caseSensitive) {
    for (char16_t& unit : key) {
      if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
    }
  }
  return key;
}

// Reads a report's lines, checking that each ends with CR LF and holds no other break.
std::vector<std::string> ReadReport(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  FUZZ_CHECK(file.good());
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    FUZZ_CHECK(end != std::string::npos);
    const std::string line = bytes.substr(start, end - start);
    FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

std::uint64_t Number(const std::string& text) {
  FUZZ_CHECK(!text.empty() && text.find_first_not_of("0123456789") == std::string::npos);
  FUZZ_CHECK(text == "0" || text[0] != '0');
  return std::stoull(text);
}

struct TextCounts {
  std::vector<std::uint64_t> series;  // one value per trial
  std::uint64_t sum = 0;
};

void CheckDistribution(const std::filesystem::path& path, std::string_view tokensLabel,
                       std::string_view sumLabel, const TextCounts& counts, std::uint64_t lag) {
  const std::vector<std::string> lines = ReadReport(path);
  FUZZ_CHECK(lines.size() == 3 + lag + 1);
  const std::uint64_t trials = counts.series.size();
  FUZZ_CHECK(lines[0] == "Number of trials :\t" + std::to_string(trials));
  FUZZ_CHECK(lines[1] == std::string(tokensLabel) + "\t" + std::to_string(trials * lag));
  FUZZ_CHECK(lines[2] == std::string(sumLabel) + "\t" + std::to_string(counts.sum));
  std::uint64_t trialSum = 0;
  std::uint64_t weightedSum = 0;
  for (std::uint64_t k = 0; k <= lag; ++k) {
    const std::uint64_t count = Number(lines[3 + k]);
    trialSum += count;
    weightedSum += k * count;
  }
  FUZZ_CHECK(trialSum == trials);
  FUZZ_CHECK(weightedSum == counts.sum);
}

void CheckSeries(const std::filesystem::path& path, const TextCounts& counts) {
  const std::vector<std::string> lines = ReadReport(path);
  FUZZ_CHECK(lines.size() == counts.series.size());
  for (std::size_t i = 0; i < lines.size(); ++i) FUZZ_CHECK(Number(lines[i]) == counts.series[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::int32_t lag = 1 + data[0] % 64;
  const bool caseSensitive = (data[1] & 1) == 0;
  const std::string lagText = std::to_string(lag);
  RunState state(lag, lagText, caseSensitive);

  std::deque<std::u16string> window;  // folded keys, oldest first
  TextCounts types, hapaxes;
  std::uint64_t words = 0;
  int texts = 0;

  const auto finishText = [&] {
    const std::filesystem::path input = ReportFolder() / "text.txt";
    const TextSummary summary = state.FinishText(input.string());
    FUZZ_CHECK(summary.words == words && summary.trials == types.series.size());
    const std::string base = (ReportFolder() / ("text_" + lagText)).string();
    const auto lagSize = static_cast<std::uint64_t>(lag);
    CheckDistribution(base + "_LXTYPEDist.txt", "Number of tokens :", "Number of types:", types,
                      lagSize);
    CheckDistribution(base + "_LXHAPXDist.txt",
                      "Number of tokens:", "Number of hapaxLegomena:", hapaxes, lagSize);
    CheckSeries(base + "_LXTYPE.txt", types);
    CheckSeries(base + "_LXHAPX.txt", hapaxes);
    window.clear();
    types = hapaxes = TextCounts();
    words = 0;
    ++texts;
  };

  for (std::size_t i = 2; i < size; ++i) {
    if (data[i] == kEndOfTextByte && texts < kMaxTexts) {
      finishText();
      continue;
    }
    const std::u16string& word = kVocabulary[data[i] % std::size(kVocabulary)];
    state.AddWord(word);
    ++words;
    window.push_back(Key(word, caseSensitive));
    if (window.size() > static_cast<std::size_t>(lag)) window.pop_front();

    std::map<std::u16string, int> occurrences;
    for (const std::u16string& key : window) ++occurrences[key];
    std::uint32_t windowHapaxes = 0;
    for (const auto& [key, count] : occurrences) windowHapaxes += count == 1;
    FUZZ_CHECK(state.Hapaxes() <= state.Types());
    FUZZ_CHECK(state.Types() <= static_cast<std::uint32_t>(lag));
    FUZZ_CHECK(state.Types() == occurrences.size());
    FUZZ_CHECK(state.Hapaxes() == windowHapaxes);

    if (window.size() == static_cast<std::size_t>(lag)) {
      types.series.push_back(occurrences.size());
      types.sum += occurrences.size();
      hapaxes.series.push_back(windowHapaxes);
      hapaxes.sum += windowHapaxes;
    }
    const TextSummary summary = state.Summary();
    FUZZ_CHECK(summary.trials == types.series.size());
    FUZZ_CHECK(summary.tokenTotal == summary.trials * static_cast<std::uint64_t>(lag));
    FUZZ_CHECK(summary.typeSum == types.sum && summary.hapaxSum == hapaxes.sum);
  }
  finishText();
  return 0;
}
