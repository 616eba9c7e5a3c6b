#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lexidrift::bench {

/// The letters the words are made of.
enum class Script {
  English,  // ASCII syllables, sentence-initial capitals
  Mixed,    // Latin with diacritics, Greek and Cyrillic words side by side
  Arabic,   // Arabic consonants with vowel marks that come and go, alef variants
};

/// How the words are laid out, each layout the natural input of one input mode.
enum class Layout {
  Prose,   // sentences with punctuation and digits, lines of about 70 characters (modes 0, 1)
  Lines,   // one word per line (mode 2)
  Spaces,  // words between single spaces, a line break every dozen words (mode 3)
  Tabs,    // rows of eight tab-separated cells (mode 4)
};

/// The bytes a text is written in.
enum class CorpusEncoding { Utf8, Utf8Mark, Utf16Le, Utf16Be };

struct CorpusOptions {
  std::uint64_t seed = 1;
  std::size_t bytes = std::size_t{1} << 20;  // of the UTF-8 text, without a mark
  Script script = Script::English;
  Layout layout = Layout::Prose;
  // The chance that a word repeats one of the last 64 words instead of being drawn afresh: real
  // prose returns to its words, so its MTLD factors are short (0.35 gives an MTLD near 60).
  double recurrence = 0.0;
};

/// A UTF-8 text of about `options.bytes` bytes (never more), ending with a line break. Word
/// frequencies follow Zipf's law over a vocabulary of 200,000 words. The same options give the
/// same bytes on every machine: the generator uses its own random numbers, no library's.
std::string GenerateCorpus(const CorpusOptions& options);

/// `utf8` in `encoding`, a byte-order mark first for all but plain UTF-8.
std::string Encode(std::string_view utf8, CorpusEncoding encoding);

std::optional<Script> ScriptFromName(std::string_view name);
std::optional<Layout> LayoutFromName(std::string_view name);
std::optional<CorpusEncoding> EncodingFromName(std::string_view name);

}  // namespace lexidrift::bench
