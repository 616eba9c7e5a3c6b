// lexidrift-corpus: writes a deterministic test text for the benchmarks.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>

#include "bench/Corpus.h"

namespace {

// Turns command-line options into one or many generated texts and writes them as a single file, a
// folder with a list, or one JSON Lines file. The options fill one CorpusOptions, which the corpus
// loops then change from text to text. Each text goes from GenerateCorpus through Encode to
// WriteFile, except with JSON Lines, where the UTF-8 text is escaped and gathered in memory until
// the end. The Brown layout is tested first, then a single text, then the numbered corpus.
constexpr std::string_view kUsage =
    "usage: lexidrift-corpus [options] OUT\n"
    "\n"
    "Writes a text whose words follow Zipf's law; the same options give the same bytes.\n"
    "\n"
    "options:\n"
    "  --seed N          random seed [1]\n"
    "  --mb N            size of the UTF-8 text in MB (10^6 bytes), may be fractional [1]\n"
    "  --script NAME     english, mixed (Latin, Greek, Cyrillic) or arabic (vowel marks) "
    "[english]\n"
    "  --layout NAME     prose (modes 0, 1), lines (2), spaces (3) or tabs (4) [prose]\n"
    "  --encoding NAME   utf8, utf8-mark, utf16le or utf16be (the last three with a mark) "
    "[utf8]\n"
    "  --recurrence P    chance that a word repeats one of the last 64 words [0]\n"
    "  --texts N         a corpus of N texts of --mb each instead: OUT is a folder that gets\n"
    "                    text00001.txt, ... (seeds N, N+1, ...), and a list of them, list.txt\n"
    "  --jsonl           with --texts: one JSON Lines file OUT instead, one object a text\n"
    "                    {\"id\": \"text00001\", \"text\": \"...\"}\n"
    "  --brown           a corpus of 500 texts of --mb each named as in the Brown corpus instead:\n"
    "                    OUT is a folder that gets ca01.txt ... cr09.txt (15 genre letters,\n"
    "                    their texts as many as Brown's), each genre's words repeated more often\n"
    "                    than the genre's before it (--recurrence, then 0.02 more a genre), and\n"
    "                    a list of them, list.txt\n";

// Exits with 2, which sets a bad command line apart from the 1 that main returns when a write
// fails.
[[noreturn]] void Usage(const std::string& message) {
  std::cerr << "lexidrift-corpus: " << message << '\n';
  std::exit(2);
}

bool WriteFile(const std::string& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  // The tests run in order and stop at the first failure, so fwrite never gets a null file. fclose
  // counts too, because buffered bytes may reach the disk only there.
  if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
      std::fclose(file) != 0) {
    std::perror(path.c_str());
    return false;
  }
  return true;
}

// `text` as a JSON string: quotes, backslashes and control characters escaped.
std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (c == '\n') {
      // The line break must be escaped, as JSON Lines ends an object at each raw one.
      json += "\\n";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      json += escaped;
    } else {
      json += c;
    }
  }
  return json + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace lexidrift::bench;
  CorpusOptions options;
  options.bytes = 1000000;
  CorpusEncoding encoding = CorpusEncoding::Utf8;
  std::string out;
  std::size_t texts = 0;
  bool jsonl = false;
  bool brown = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (!arg.starts_with("--")) {
      // With several plain arguments, the last one is the output.
      out = arg;
      continue;
    }
    if (arg == "--jsonl") {
      jsonl = true;
      continue;
    }
    if (arg == "--brown") {
      brown = true;
      continue;
    }
    // Options from here on take a value, and the next argument is taken as it stands, even if it
    // begins with two dashes.
    if (i + 1 >= argc) Usage(std::string(arg) + " needs a value");
    const std::string value = argv[++i];
    if (arg == "--seed") {
      options.seed = std::strtoull(value.c_str(), nullptr, 10);
    } else if (arg == "--mb") {
      // The fraction is applied before the cast, so 0.5 gives 500000 bytes.
      options.bytes = static_cast<std::size_t>(std::strtod(value.c_str(), nullptr) * 1e6);
    } else if (arg == "--script") {
      const auto script = ScriptFromName(value);
      if (!script) Usage("unknown script \"" + value + "\"");
      options.script = *script;
    } else if (arg == "--layout") {
      const auto layout = LayoutFromName(value);
      if (!layout) Usage("unknown layout \"" + value + "\"");
      options.layout = *layout;
    } else if (arg == "--recurrence") {
      options.recurrence = std::strtod(value.c_str(), nullptr);
      // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
      if (!(options.recurrence >= 0.0 && options.recurrence <= 1.0)) {
        Usage("--recurrence is a chance between 0 and 1");
      }
    } else if (arg == "--texts") {
      texts = std::strtoull(value.c_str(), nullptr, 10);
    } else if (arg == "--encoding") {
      const auto found = EncodingFromName(value);
      if (!found) Usage("unknown encoding \"" + value + "\"");
      encoding = *found;
    } else {
      Usage("unknown option \"" + std::string(arg) + "\" (see --help)");
    }
  }
  if (out.empty()) Usage("no output file (see --help)");
  if (brown) {
    // The genres of the Brown corpus and how many texts each has: 500 in all.
    constexpr std::pair<char, int> kGenres[] = {
        {'a', 44}, {'b', 27}, {'c', 17}, {'d', 17}, {'e', 36}, {'f', 48}, {'g', 75}, {'h', 30},
        {'j', 80}, {'k', 29}, {'l', 24}, {'m', 6},  {'n', 29}, {'p', 29}, {'r', 9}};
    std::filesystem::create_directories(out);
    const double recurrence = options.recurrence;
    std::string list;
    std::uint64_t seed = options.seed;
    for (std::size_t genre = 0; genre < std::size(kGenres); ++genre) {
      // Computed from the saved starting chance, not from the last genre's. From 0, genre a gets 0
      // and r, at index 14, gets 0.28; from 0.8, r would reach 1.08 and is held at 1.
      options.recurrence = std::min(1.0, recurrence + 0.02 * static_cast<double>(genre));
      for (int k = 1; k <= kGenres[genre].second; ++k) {
        // The seed runs on across genres: starting at 1, the 44 texts of a take 1 to 44 and cb01
        // takes 45.
        options.seed = seed++;
        const std::string number = (k < 10 ? "0" : "") + std::to_string(k);
        const std::string path = out + "/c" + kGenres[genre].first + number + ".txt";
        if (!WriteFile(path, Encode(GenerateCorpus(options), encoding))) return 1;
        list += path + "\n";
      }
    }
    // The list comes last, so a run that fails on a text returns before writing it.
    return WriteFile(out + "/list.txt", list) ? 0 : 1;
  }
  // A count of 0, also what strtoull gives for a value that is no number, means one text written
  // to OUT itself.
  if (texts == 0) return WriteFile(out, Encode(GenerateCorpus(options), encoding)) ? 0 : 1;

  // A corpus: each text its own seed, so that texts differ but the corpus is the same each time.
  const std::uint64_t firstSeed = options.seed;
  std::string list;
  std::string lines;
  // With JSON Lines, OUT is the file itself, so no folder may be made under its name.
  if (!jsonl) std::filesystem::create_directories(out);
  for (std::size_t i = 0; i < texts; ++i) {
    options.seed = firstSeed + i;
    char name[32];
    // Five digits are the least width, not a limit: text 100000 gets six, and the buffer has room
    // for them.
    std::snprintf(name, sizeof name, "text%05zu", i + 1);
    const std::string text = GenerateCorpus(options);
    if (jsonl) {
      // The text goes in without Encode, so the encoding option has no effect on JSON Lines.
      lines += "{\"id\": \"" + std::string(name) + "\", \"text\": " + JsonString(text) + "}\n";
      continue;
    }
    const std::string path = out + "/" + name + ".txt";
    if (!WriteFile(path, Encode(text, encoding))) return 1;
    list += path + "\n";
  }
  return WriteFile(jsonl ? out : out + "/list.txt", jsonl ? lines : list) ? 0 : 1;
}
