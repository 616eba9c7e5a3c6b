/*
 * Makes reproducible texts of invented words and converts them to other encodings. GenerateCorpus
 * runs a TextMaker, which picks a frequency rank for each word, has WordMaker spell it, adds the
 * separators and punctuation of the layout, and stops before the byte limit would be passed. One
 * seeded Random feeds every choice, so the order and number of draws are part of the output: one
 * draw more or less changes the rest of the text. Encode works on the finished UTF-8 text and
 * draws nothing.
 */
#include "bench/Corpus.h"

#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

namespace lexidrift::bench {

namespace {

// Ranks end at 199,999, so words have at most five syllables: the classes of 15, 240, 3840 and
// 61,440 ranks end at rank 65,534.
constexpr std::size_t kVocabulary = 200000;

// SplitMix64: small, fast and the same everywhere, unlike the standard distributions.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    // Unsigned wraparound is intended; the odd step takes the state through all 2^64 values, so a
    // seed of 0 works like others.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n).
  std::uint64_t Below(std::uint64_t n) { return Next() % n; }
  // Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  // Uses up one draw whatever p is; as Unit() stays below 1, p = 0 never succeeds and p = 1 always
  // does.
  bool Chance(double p) { return Unit() < p; }

 private:
  std::uint64_t state_;
};

// Ranks 0..kVocabulary-1 drawn with probability proportional to 1 / (rank + 1).
class ZipfRanks {
 public:
  ZipfRanks() : cumulative_(kVocabulary) {
    double sum = 0;
    for (std::size_t rank = 0; rank < kVocabulary; ++rank) {
      sum += 1.0 / static_cast<double>(rank + 1);
      cumulative_[rank] = sum;
    }
    // The last entry becomes exactly 1, since it is the sum divided by itself, so a draw below 1
    // finds an entry.
    for (double& c : cumulative_) c /= sum;
  }
  std::size_t Draw(Random& random) const {
    // The first entry above the draw gives the rank. The weights add up to about 12.78, so the
    // table begins 0.078, 0.117: a draw of 0.05 gives rank 0, a draw of 0.1 rank 1.
    const auto at = std::upper_bound(cumulative_.begin(), cumulative_.end(), random.Unit());
    return std::min<std::size_t>(static_cast<std::size_t>(at - cumulative_.begin()),
                                 kVocabulary - 1);
  }

 private:
  std::vector<double> cumulative_;
};

using Letters = std::span<const char* const>;

// Consonant-vowel syllables in one script.
struct Alphabet {
  // Each entry is one letter as a UTF-8 string of one or more bytes, so sizes here count letters,
  // not bytes.
  Letters consonants;
  Letters vowels;
};

// Size and order of these arrays decide the spelling: adding or moving a letter changes the words
// of the texts that use it.
constexpr const char* kLatinConsonants[] = {"b", "c", "d", "f", "g", "h", "j", "k", "l", "m",
                                            "n", "p", "r", "s", "t", "v", "w", "x", "y", "z"};
constexpr const char* kLatinVowels[] = {"a", "e", "i", "o", "u"};
constexpr const char* kAccentedConsonants[] = {"b", "c", "d", "f", "g", "k", "l", "m", "n", "p",
                                               "r", "s", "t", "v", "z", "š", "ž", "č", "ç", "ñ"};
constexpr const char* kAccentedVowels[] = {"a", "e", "i", "o", "u", "á", "é",
                                           "í", "ó", "ú", "ä", "ö", "ü"};
constexpr const char* kGreekConsonants[] = {"β", "γ", "δ", "ζ", "θ", "κ", "λ", "μ", "ν",
                                            "ξ", "π", "ρ", "σ", "τ", "φ", "χ", "ψ"};
constexpr const char* kGreekVowels[] = {"α", "ε", "η", "ι", "ο", "υ", "ω", "ά", "έ", "ί", "ό"};
// Cyrillic, with letters past U+0481 (Ukrainian, Kazakh, Tatar) among them.
constexpr const char* kCyrillicConsonants[] = {"б", "в", "г", "д", "ж", "з", "к", "л",
                                               "м", "н", "п", "р", "с", "т", "ф", "х",
                                               "ц", "ч", "ш", "ґ", "қ", "ң", "һ"};
constexpr const char* kCyrillicVowels[] = {"а", "е", "и", "о", "у", "ы", "э", "ю",
                                           "я", "і", "ї", "є", "ү", "ә", "ө"};
constexpr const char* kArabicConsonants[] = {"ب", "ت", "ث", "ج", "ح", "خ", "د", "ذ", "ر",
                                             "ز", "س", "ش", "ص", "ض", "ط", "ظ", "ع", "غ",
                                             "ف", "ق", "ك", "ل", "م", "ن", "ه", "و", "ي"};
// Fatha, damma, kasra, sukun; shadda comes on top now and then.
constexpr const char* kArabicMarks[] = {"\u064E", "\u064F", "\u0650", "\u0652"};
// Alef with madda, hamza above, hamza below, and plain alef: mode 1 folds them into one.
constexpr const char* kArabicAlefs[] = {"\u0622", "\u0623", "\u0625", "\u0627"};

constexpr Alphabet kEnglish{kLatinConsonants, kLatinVowels};
// WordMaker chooses an entry by rank % 3, so the number of entries and that divisor must change
// together.
constexpr Alphabet kMixed[] = {{kAccentedConsonants, kAccentedVowels},
                               {kGreekConsonants, kGreekVowels},
                               {kCyrillicConsonants, kCyrillicVowels}};

// Frequent words are short: ranks below 15 get one syllable, below 255 two, and so on.
int SyllablesForRank(std::size_t rank, std::size_t& indexInClass) {
  std::size_t classStart = 0;
  std::size_t classSize = 15;
  int syllables = 1;
  // Each class is 16 times as large as the one before. Rank 300 passes the classes of 15 and 240,
  // so it lands in the one starting at 255: three syllables, index 45.
  while (rank >= classStart + classSize) {
    classStart += classSize;
    classSize *= 16;
    ++syllables;
  }
  indexInClass = rank - classStart;
  return syllables;
}

// The index-th form of `syllables` syllables, spread over all forms by a multiplier that is
// prime to their number, so different indices give different words.
void AppendSyllables(std::string& out, std::size_t index, int syllables, Letters first,
                     Letters second) {
  std::uint64_t forms = 1;
  for (int i = 0; i < syllables; ++i) forms *= first.size() * second.size();
  // Stays one-to-one only while index is below forms, which holds because a class grows by 16 per
  // syllable and the forms by at least 100. For English index 0 with one syllable, 12345 % 100 =
  // 45: consonant 45 % 20 = 5 is h, vowel 45 / 20 = 2 is i, so the word is "hi".
  std::uint64_t form = (index * 1000003u + 12345u) % forms;
  for (int i = 0; i < syllables; ++i) {
    out += first[form % first.size()];
    form /= first.size();
    out += second[form % second.size()];
    form /= second.size();
  }
}

// Spells a rank as a word. It keeps no state but the script: an English or Mixed rank has one
// spelling, capitals aside, while an Arabic one also depends on the draws.
class WordMaker {
 public:
  explicit WordMaker(Script script) : script_(script) {}

  // Appends a word of the given rank. Arabic words change their marks from token to token.
  void Append(std::string& out, std::size_t rank, bool capital, Random& random) const {
    std::size_t index;
    const int syllables = SyllablesForRank(rank, index);
    switch (script_) {
      case Script::English: {
        // The buffer may already hold a space or line break, so the word's first letter is not
        // always at 0.
        const std::size_t start = out.size();
        AppendSyllables(out, index, syllables, kEnglish.consonants, kEnglish.vowels);
        // Plain ASCII arithmetic, which holds because the English consonants are single lowercase
        // bytes; the other scripts ignore `capital`.
        if (capital) out[start] = static_cast<char>(out[start] - 'a' + 'A');
        break;
      }
      case Script::Mixed: {
        const Alphabet& alphabet = kMixed[rank % 3];
        AppendSyllables(out, index, syllables, alphabet.consonants, alphabet.vowels);
        break;
      }
      case Script::Arabic:
        // The letter count is a minimum, as AppendArabic goes on until the form is used up: rank 0
        // asks for two letters and gets three after its alef.
        AppendArabic(out, index, syllables + 1, random);
        break;
    }
  }

 private:
  static void AppendArabic(std::string& out, std::size_t index, int letters, Random& random) {
    const Letters consonants = kArabicConsonants;
    std::uint64_t form = index * 1000003u + 12345u;
    // Decided once per token, so the same rank turns up both with marks and bare.
    const bool vocalised = random.Chance(0.5);
    // The index decides whether there is an alef, the generator which one: a rank keeps its alef
    // but varies its form.
    if (form % 5 == 0) {
      out += kArabicAlefs[random.Below(std::size(kArabicAlefs))];
      if (vocalised) out += kArabicMarks[0];
    }
    // Drops the digit spent on the alef choice. Indices still differ afterwards, since their forms
    // lie at least 1,000,003 apart.
    form /= 5;
    for (int i = 0; i < letters; ++i) {
      out += consonants[form % consonants.size()];
      form /= consonants.size();
      if (!vocalised) continue;
      if (random.Chance(0.1)) out += "\u0651";
      out += kArabicMarks[random.Below(std::size(kArabicMarks))];
    }
    // Different indices must give different words: spell out what the letters left over.
    for (; form > 0; form /= consonants.size()) out += consonants[form % consonants.size()];
  }

  Script script_;
};

// Builds one text piece by piece. The line length, sentence, column and recent ranks carry over
// between pieces, so an object is meant for a single Make.
class TextMaker {
 public:
  TextMaker(const CorpusOptions& options)
      : options_(options), random_(options.seed), words_(options.script) {}

  std::string Make() {
    std::string text;
    text.reserve(options_.bytes);
    std::string piece;
    for (;;) {
      piece.clear();
      NextPiece(piece);
      // The extra byte is kept for the closing line break, so the text never exceeds the limit or
      // the reserved space. A limit too small for the first piece gives an empty text.
      if (text.size() + piece.size() + 1 > options_.bytes) break;
      text += piece;
      // Counts bytes, so lines in Greek, Cyrillic or Arabic letters hold fewer characters than
      // English ones.
      lineBytes_ = piece.ends_with('\n') ? 0 : lineBytes_ + piece.size();
    }
    // In the Spaces and Tabs layouts the last word brings its separator along; the line break
    // replaces it.
    if (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    if (!text.empty() && text.back() != '\n') text += '\n';
    return text;
  }

 private:
  // The next word with what follows it.
  void NextPiece(std::string& piece) {
    switch (options_.layout) {
      case Layout::Prose:
        return NextProse(piece);
      case Layout::Lines:
        Word(piece, false);
        piece += '\n';
        return;
      case Layout::Spaces:
        Word(piece, false);
        // Counts before testing, so words 12, 24, 36 and so on end a line.
        piece += ++column_ % 12 == 0 ? '\n' : ' ';
        return;
      case Layout::Tabs:
        Word(piece, false);
        piece += ++column_ % 8 == 0 ? '\n' : '\t';
        return;
    }
  }

  void NextProse(std::string& piece) {
    const bool arabic = options_.script == Script::Arabic;
    // Breaks once the line holds more than 60 bytes, allowing 12 for the next word. At the start
    // of a line neither break nor space is written.
    if (lineBytes_ > 0 && lineBytes_ + 12 > 72) {
      piece += '\n';
      lineBytes_ = 0;
    } else if (lineBytes_ > 0) {
      piece += ' ';
    }
    if (random_.Chance(0.01)) {
      // A number from 1000 to 1999 takes the word's place and counts towards the sentence, but
      // does not enter the recent ranks.
      piece += std::to_string(1000 + random_.Below(1000));
    } else {
      Word(piece, sentenceLeft_ == 0);
    }
    // Must follow the word, which reads 0 as the start of a sentence and takes a capital. A
    // sentence has 4 to 23 tokens: a count of 4 reaches 0 on the fourth, which gets the full stop
    // or question mark.
    if (sentenceLeft_ == 0) sentenceLeft_ = 4 + random_.Below(20);
    if (--sentenceLeft_ == 0) {
      piece += random_.Chance(0.9) ? "." : "?";
      // The piece then ends in a line break, so Make resets the line length and the next paragraph
      // starts without a space.
      if (random_.Chance(0.1)) piece += "\n\n";
    } else if (random_.Chance(0.06)) {
      piece += arabic ? "\u060C" : ",";
    }
  }

  void Word(std::string& piece, bool capital) {
    std::size_t rank;
    // Without recurrence no number is drawn for it: the texts stay as they were.
    if (options_.recurrence > 0.0 && drawn_ > 0 && random_.Chance(options_.recurrence)) {
      // Until 64 words are drawn only the filled slots may be chosen: after three words, slots 0
      // to 2.
      rank = recent_[random_.Below(std::min(drawn_, recent_.size()))];
    } else {
      rank = ranks_.Draw(random_);
    }
    // Repeats are recorded too, so a word can fill several slots and grow likelier. The 65th word
    // overwrites slot 0.
    recent_[drawn_++ % recent_.size()] = rank;
    words_.Append(piece, rank, capital, random_);
  }

  // A reference, so the options must outlive the object; in GenerateCorpus they do.
  const CorpusOptions& options_;
  Random random_;
  ZipfRanks ranks_;
  WordMaker words_;
  std::size_t lineBytes_ = 0;
  std::size_t sentenceLeft_ = 0;
  std::uint64_t column_ = 0;
  std::array<std::size_t, 64> recent_{};  // the ranks of the last words, a ring
  std::size_t drawn_ = 0;
};

// Works on values, not memory, so the machine's own byte order does not matter: 0xFEFF becomes FE
// FF in big-endian order and FF FE in little-endian.
void AppendUnit(std::string& out, char16_t unit, bool bigEndian) {
  const auto high = static_cast<char>(unit >> 8);
  const auto low = static_cast<char>(unit & 0xFF);
  out += bigEndian ? high : low;
  out += bigEndian ? low : high;
}

}  // namespace

std::string GenerateCorpus(const CorpusOptions& options) { return TextMaker(options).Make(); }

std::string Encode(std::string_view utf8, CorpusEncoding encoding) {
  if (encoding == CorpusEncoding::Utf8) return std::string(utf8);
  if (encoding == CorpusEncoding::Utf8Mark) return "\xEF\xBB\xBF" + std::string(utf8);
  const bool bigEndian = encoding == CorpusEncoding::Utf16Be;
  std::string out;
  // Enough for the worst case, ASCII, where each byte becomes one two-byte unit; the 2 is for the
  // mark.
  out.reserve(2 * utf8.size() + 2);
  AppendUnit(out, 0xFEFF, bigEndian);
  std::vector<char16_t> units(std::size_t{1} << 20);
  // Convert in pieces that end before a byte starting a character.
  while (!utf8.empty()) {
    // A UTF-8 byte gives at most one UTF-16 unit, so a piece of this many bytes fits the buffer.
    std::size_t n = std::min(utf8.size(), units.size());
    while (n < utf8.size() && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
    int32_t length = 0;
    // Reset for each piece, because ICU functions do nothing when handed a failure status.
    UErrorCode status = U_ZERO_ERROR;
    // Malformed bytes become U+FFFD instead of stopping the conversion. The end is taken from
    // `length`, as a full buffer has no room for a closing zero.
    u_strFromUTF8WithSub(units.data(), static_cast<int32_t>(units.size()), &length, utf8.data(),
                         static_cast<int32_t>(n), 0xFFFD, nullptr, &status);
    for (int32_t i = 0; i < length; ++i)
      AppendUnit(out, units[static_cast<std::size_t>(i)], bigEndian);
    utf8.remove_prefix(n);
  }
  return out;
}

// This lookup and the two below match exact lowercase names; nullopt leaves the error message to
// the caller.
std::optional<Script> ScriptFromName(std::string_view name) {
  if (name == "english") return Script::English;
  if (name == "mixed") return Script::Mixed;
  if (name == "arabic") return Script::Arabic;
  return std::nullopt;
}

std::optional<Layout> LayoutFromName(std::string_view name) {
  if (name == "prose") return Layout::Prose;
  if (name == "lines") return Layout::Lines;
  if (name == "spaces") return Layout::Spaces;
  if (name == "tabs") return Layout::Tabs;
  return std::nullopt;
}

std::optional<CorpusEncoding> EncodingFromName(std::string_view name) {
  if (name == "utf8") return CorpusEncoding::Utf8;
  if (name == "utf8-mark") return CorpusEncoding::Utf8Mark;
  if (name == "utf16le") return CorpusEncoding::Utf16Le;
  if (name == "utf16be") return CorpusEncoding::Utf16Be;
  return std::nullopt;
}

}  // namespace lexidrift::bench
