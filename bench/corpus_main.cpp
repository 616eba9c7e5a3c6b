// lexidrift-corpus: writes a deterministic test text for the benchmarks.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "bench/Corpus.h"

namespace {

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
    "  --recurrence P    chance that a word repeats one of the last 64 words [0]\n";

[[noreturn]] void Usage(const std::string& message) {
  std::cerr << "lexidrift-corpus: " << message << '\n';
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace lexidrift::bench;
  CorpusOptions options;
  options.bytes = 1000000;
  Encoding encoding = Encoding::Utf8;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (!arg.starts_with("--")) {
      out = arg;
      continue;
    }
    if (i + 1 >= argc) Usage(std::string(arg) + " needs a value");
    const std::string value = argv[++i];
    if (arg == "--seed") {
      options.seed = std::strtoull(value.c_str(), nullptr, 10);
    } else if (arg == "--mb") {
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
      if (!(options.recurrence >= 0.0 && options.recurrence <= 1.0)) {
        Usage("--recurrence is a chance between 0 and 1");
      }
    } else if (arg == "--encoding") {
      const auto found = EncodingFromName(value);
      if (!found) Usage("unknown encoding \"" + value + "\"");
      encoding = *found;
    } else {
      Usage("unknown option \"" + std::string(arg) + "\" (see --help)");
    }
  }
  if (out.empty()) Usage("no output file (see --help)");

  const std::string text = Encode(GenerateCorpus(options), encoding);
  std::FILE* file = std::fopen(out.c_str(), "wb");
  if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size() ||
      std::fclose(file) != 0) {
    std::perror(out.c_str());
    return 1;
  }
  return 0;
}
