#pragma once

// The lexical-diversity measures: one row each, with everything that names and defines it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace lexidrift {

/// The measures, in the order the batch command prints them.
enum class Measure {
  TTR,
  RTTR,
  CTTR,
  HerdanC,
  SummerS,
  DugastU,
  MaasA2,
  YuleK,
  YuleI,
  SimpsonD,
  HerdanVm,
  HonoreH,
  SichelS,
  BrunetW,
  Entropy,
  MATTR,
  MHR,
  MSTTR,
  MTLD,
  MTLD_MA_Bid,
  MTLD_MA_Wrap,
  HDD,
  vocdD,
  MATTR_SD,
  OrlovZ,
  MicheaM,
  Evenness,
  JarvisEvenness,
  Count  // not a measure: how many come before it (nothing switches over measures)
};

struct MeasureRow {
  Measure measure;
  std::string_view name;     // the column's name
  std::string_view formula;  // N tokens, V types, f(t) the frequency of type t, V(i) the types
                             // occurring i times, L the lag size, ln the natural logarithm
  std::string_view source;   // where it is defined, if anywhere
  /// The batch command's --help entry after the name, where it says more than the formula and
  /// the source in their columns; '\n' breaks its lines. It holds the formula and the source.
  std::string_view help = {};
  /// Chosen by --measures without names (the measures it gave before the later ones came).
  bool inDefault = true;
  /// Its value depends on the logarithm's base (--log-base): its column is then named with it.
  bool logBased = false;
};

inline constexpr std::array kMeasures = {
    MeasureRow{Measure::TTR, "TTR", "V/N", ""},
    MeasureRow{Measure::RTTR, "RTTR", "V/sqrt(N)", "Guiraud 1954"},
    MeasureRow{Measure::CTTR, "CTTR", "V/sqrt(2N)", "Carroll 1964"},
    MeasureRow{Measure::HerdanC, "HerdanC", "ln V/ln N", "Herdan 1960"},
    MeasureRow{Measure::SummerS, "SummerS", "ln ln V/ln ln N", "Somers 1966", {}, true, true},
    MeasureRow{
        Measure::DugastU, "DugastU", "(ln N)^2/(ln N - ln V)", "Dugast 1979", {}, true, true},
    MeasureRow{Measure::MaasA2, "MaasA2", "(ln N - ln V)/(ln N)^2", "Maas 1972",
               "(ln N - ln V)/(ln N)^2             Maas 1972; tools that use log10\n"
               "give this value x ln 10 (about 2.30 times as much)",
               true, true},
    MeasureRow{Measure::YuleK, "YuleK", "10^4 (sum i^2 V(i) - N)/N^2", "Yule 1944"},
    MeasureRow{Measure::YuleI, "YuleI", "V^2/(sum i^2 V(i) - V)", "Yule 1944"},
    MeasureRow{Measure::SimpsonD, "SimpsonD", "sum V(i) i (i-1)/(N (N-1))", "Simpson 1949"},
    MeasureRow{Measure::HerdanVm, "HerdanVm", "sqrt(sum V(i) (i/N)^2 - 1/V)", "Herdan 1955"},
    MeasureRow{Measure::HonoreH, "HonoreH", "100 ln N/(1 - V(1)/V)", "Honore 1979", {}, true, true},
    MeasureRow{Measure::SichelS, "SichelS", "V(2)/V", "Sichel 1975"},
    MeasureRow{Measure::BrunetW, "BrunetW", "N^(V^-0.172)", "Brunet 1978"},
    MeasureRow{Measure::Entropy, "Entropy", "- sum over types of p log2 p, p = f(t)/N",
               "Shannon 1948"},
    MeasureRow{Measure::MATTR, "MATTR", "mean types/L of the N - L + 1 windows of L tokens",
               "Covington and McFall 2010",
               "mean types/L of the N - L + 1 windows of L tokens   Covington and\n"
               "McFall 2010 (the value --summary prints)"},
    MeasureRow{Measure::MHR, "MHR", "mean hapaxes/L of the same windows (moving hapax ratio)", ""},
    MeasureRow{Measure::MSTTR, "MSTTR",
               "mean TTR of the floor(N/L) segments of L tokens; the tokens after the last full "
               "segment are left out",
               "Johnson 1944",
               "mean TTR of the floor(N/L) segments of L tokens; the tokens after the\n"
               "last full segment are left out (some tools drop a full last segment\n"
               "too, or spread the rest over the segments)   Johnson 1944"},
    MeasureRow{Measure::MTLD, "MTLD",
               "forward, a factor ends at the token where its running TTR is <= the threshold, "
               "and counting restarts; a rest adds (1 - its TTR)/(1 - threshold); N/factors, the "
               "mean of forward and backward; NA with 0 factors",
               "McCarthy and Jarvis 2010",
               "McCarthy and Jarvis 2010: forward, a factor ends at the token where\n"
               "its running TTR is <= the threshold, and counting restarts; a rest adds\n"
               "(1 - its TTR)/(1 - threshold); N/factors, the mean of forward and\n"
               "backward; NA with 0 factors (some tools end factors at TTR < threshold\n"
               "after 10 tokens, always count the last token's partial factor, or\n"
               "return the mean factor length)"},
    MeasureRow{Measure::MTLD_MA_Bid, "MTLD_MA_Bid",
               "from every start, the first length >= 10 with TTR < threshold; starts whose "
               "factor never completes are left out; the mean of the forward mean and the "
               "backward one",
               "McCarthy and Jarvis 2010",
               "moving-average MTLD (McCarthy and Jarvis 2010): from every start, the\n"
               "first length >= 10 with TTR < threshold; starts whose factor never\n"
               "completes are left out; the mean of the forward mean and the backward\n"
               "one"},
    MeasureRow{Measure::MTLD_MA_Wrap, "MTLD_MA_Wrap",
               "the same forward only, a factor running on once into a copy of the text", ""},
    MeasureRow{Measure::HDD, "HDD",
               "sum over types of (1 - C(N - f(t), n)/C(N, n))/n for n draws; NA when N < n",
               "McCarthy and Jarvis 2007",
               "McCarthy and Jarvis 2007: sum over types of (1 - C(N - f(t), n)/C(N, n))/n\n"
               "for n draws; NA when N < n (one tool sums over frequency classes\n"
               "instead of types, which gives a far smaller value)"},
    MeasureRow{Measure::vocdD, "vocdD",
               "D fitted by least squares to TTR = D/n (sqrt(1 + 2n/D) - 1), the mean TTR of 100 "
               "random samples of n tokens drawn without replacement, n = 35..50; the mean of "
               "three fits; NA when N < 50 or no sample repeats a type",
               "McKee, Malvern and Richards 2000",
               "McKee, Malvern and Richards 2000: D fitted by least squares to\n"
               "TTR = D/n (sqrt(1 + 2n/D) - 1), the mean TTR of 100 random samples of\n"
               "n tokens drawn without replacement, n = 35..50; the mean of three fits;\n"
               "NA when N < 50 or no sample repeats a type (seeded: --vocd-seed)",
               false},
    MeasureRow{Measure::MATTR_SD, "MATTR_SD",
               "sample standard deviation (n - 1) of types/L over the N - L + 1 windows; NA with "
               "fewer than 2",
               "Covington and McFall 2010",
               "sample standard deviation (n - 1) of types/L over the N - L + 1\n"
               "windows; NA with fewer than 2   Covington and McFall 2010",
               false},
    MeasureRow{Measure::OrlovZ, "OrlovZ",
               "Z solving V = Z/ln(p Z) N/(N - Z) ln(N/Z), p = max f(t)/N, on the side where V "
               "grows with Z; NA without such a root",
               "Orlov 1983",
               "Orlov 1983: Z solving V = Z/ln(p Z) N/(N - Z) ln(N/Z), p = max f(t)/N,\n"
               "on the side where V grows with Z; NA without such a root (the same in\n"
               "any base)",
               false},
    MeasureRow{Measure::MicheaM, "MicheaM", "V/V(2); NA when V(2) = 0", "Michea 1969", {}, false},
    MeasureRow{Measure::Evenness,
               "Evenness",
               "Entropy/log2 V (the same in any base); NA when V = 1",
               "Pielou 1966",
               {},
               false},
    MeasureRow{Measure::JarvisEvenness, "JarvisEvenness",
               "sample standard deviation (n - 1) of f(t) over the V types; NA when V < 2",
               "Jarvis 2013",
               "sample standard deviation (n - 1) of f(t) over the V types; NA when\n"
               "V < 2   Jarvis 2013",
               false},
};

inline constexpr std::size_t kMeasureCount = kMeasures.size();

namespace detail {
// Whether `words` occur in `text`, any run of spaces and line breaks matching any other.
constexpr bool SaysInWords(std::string_view text, std::string_view words) {
  const auto space = [](char c) { return c == ' ' || c == '\n'; };
  for (std::size_t start = 0; start < text.size(); ++start) {
    std::size_t i = start;
    std::size_t j = 0;
    while (i < text.size() && j < words.size()) {
      if (space(words[j]) && space(text[i])) {
        while (i < text.size() && space(text[i])) ++i;
        while (j < words.size() && space(words[j])) ++j;
      } else if (text[i] == words[j]) {
        ++i;
        ++j;
      } else {
        break;
      }
    }
    if (j == words.size()) return true;
  }
  return false;
}

// The longest name that fits the name column of --help.
inline constexpr std::size_t kLongestName = 14;
}  // namespace detail

static_assert(
    [] {
      for (std::size_t i = 0; i < kMeasures.size(); ++i) {
        const MeasureRow& row = kMeasures[i];
        if (row.measure != static_cast<Measure>(i) || row.name.empty() ||
            row.name.size() > detail::kLongestName || row.formula.empty()) {
          return false;
        }
        if (!row.help.empty() && !(detail::SaysInWords(row.help, row.formula) &&
                                   detail::SaysInWords(row.help, row.source))) {
          return false;
        }
        for (std::size_t j = 0; j < i; ++j) {
          if (kMeasures[j].name == row.name) return false;
        }
      }
      return kMeasures.size() == static_cast<std::size_t>(Measure::Count);
    }(),
    "kMeasures needs one row per measure, in the enum's order: a name of at most 14 characters "
    "of its own, a formula, and a help entry that holds the formula and the source");

/// One text's measures. A measure is empty where it is undefined: its formula divides by zero,
/// takes the logarithm of a value <= 0, or has no window, segment or factor to average.
struct TextMeasures {
  std::uint64_t tokens = 0;
  std::uint64_t types = 0;
  std::array<std::optional<double>, kMeasureCount> values;

  std::optional<double> operator[](Measure measure) const {
    return values[static_cast<std::size_t>(measure)];
  }
};

}  // namespace lexidrift
