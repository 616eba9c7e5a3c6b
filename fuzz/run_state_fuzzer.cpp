// Feeds RunState arbitrary word streams with a lag size L from 1 to 64 and checks it against a
// window kept and recounted here:
// - after every word: the trials and the sums so far equal those of a recount of every window;
// - after every text: its four reports, read back, hold L + 1 distribution lines that sum to
//   the trials, the sum of k x TypeDist[k] (and HapaxDist) equals the sum line, and the series
//   hold one line per trial with the recounted values.
//
// Input: the first byte picks L, the second case sensitivity; every further byte is a word from
// a small vocabulary, or 0xFF for the end of a text.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/RunState.h"
#include "fuzz/FuzzCheck.h"
#include "tests/support/Reports.h"
#include "tests/support/TempDir.h"

namespace {

using namespace lexidrift;

// Case variants and the empty word included; the folded key is ASCII lower case.
const std::u16string kVocabulary[] = {u"a", u"b",   u"c",   u"A", u"B", u"the", u"The", u"THE",
                                      u"",  u"cat", u"Cat", u"d", u"e", u"f",   u"g",   u"\u00e9"};
constexpr std::uint8_t kTextEndByte = 0xFF;
constexpr int kMaxTexts = 8;  // more ends of text count as words: keeps each input quick

const test::TempDir& ScratchFolder() {
  static const test::TempDir folder(std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp");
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

struct Recount {
  std::vector<std::uint64_t> series;  // one value per trial
  std::uint64_t sum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::int32_t lag = 1 + data[0] % 64;
  const bool caseSensitive = (data[1] & 1) == 0;
  const std::string lagText = std::to_string(lag);
  RunState state(lag, lagText, caseSensitive);

  std::deque<std::u16string> window;  // folded keys, oldest first
  Recount types, hapaxes;
  std::uint64_t words = 0;
  int texts = 0;

  const auto finishText = [&] {
    const std::string input = ScratchFolder() / "text.txt";
    const TextSummary summary = state.FinishText(input);
    FUZZ_CHECK(summary.words == words && summary.trials == types.series.size());
    const test::ReportSet reports =
        test::CheckReports(ReportBase(input, lagText), static_cast<std::uint64_t>(lag), true);
    for (const std::string& problem : reports.problems)
      std::fprintf(stderr, "%s\n", problem.c_str());
    FUZZ_CHECK(reports.problems.empty());
    FUZZ_CHECK(reports.types.trials == types.series.size() && reports.types.sum == types.sum);
    FUZZ_CHECK(reports.hapaxes.sum == hapaxes.sum);
    FUZZ_CHECK(reports.typeSeries.values == types.series);
    FUZZ_CHECK(reports.hapaxSeries.values == hapaxes.series);
    window.clear();
    types = hapaxes = Recount();
    words = 0;
    ++texts;
  };

  for (std::size_t i = 2; i < size; ++i) {
    if (data[i] == kTextEndByte && texts < kMaxTexts) {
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
