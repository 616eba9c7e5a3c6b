// lexidrift-batch: the processing run from the command line, for scripts, tests and benchmarks.

#include <cerrno>
#include <charconv>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/MeasuresHelp.h"
#include "core/FileIO.h"
#include "core/LagSize.h"
#include "core/Measures.h"
#include "core/ProcessingRun.h"

namespace {

using namespace lexidrift;

enum ExitStatus { kExitDone = 0, kExitRunFailed = 1, kExitUsage = 2 };

constexpr std::string_view kUsage =
    "usage: lexidrift-batch [options] [PATH ...]\n"
    "\n"
    "Slides a window of L words along each text and writes four reports next to it:\n"
    "the type and hapax series and their distributions.\n"
    "\n"
    "options:\n"
    "  --mode N               input mode [0]\n"
    "                           0 standard text, 1 Arabic text, 2 one word per line,\n"
    "                           3 words separated by spaces, 4 words separated by tabs\n"
    "  --lag TEXT             lag size L, read as the window's field reads it; the text\n"
    "                         goes verbatim into report names [100]\n"
    "  --ignore-case          words compare by Unicode case folding [exact]\n"
    "  --ansi-codepage NAME   decodes files without a byte-order mark [UTF-8]\n"
    "  --list FILE            reads paths from FILE, one a line, before the PATH arguments\n"
    "  --summary              prints path, words, trials, MATTR and hapax ratio per file\n"
    "  --measures             prints 22 lexical-diversity measures per file (below),\n"
    "                         instead of --summary's line, which they include\n"
    "  --mtld-threshold X     the TTR that ends an MTLD factor, 0 < X < 1 [0.72]\n"
    "  --hdd-draws N          the draws of HD-D, at least 1 [42]\n"
    "  --help                 prints this help\n"
    "\n"
    "exit status: 0 done, 1 a missing file or an I/O error, 2 a usage error\n";

struct Options {
  RunSettings settings;
  std::vector<std::string> fileList;
  bool summary = false;
  std::optional<MeasureSettings> measures;  // with --measures
};

struct UsageError {
  std::string message;
};

// Splits at CR LF, LF or CR; a final empty line after the last break does not count.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::vector<std::string> ReadListFile(const std::string& path) {
  try {
    FileBytes bytes = ReadWholeFile(path);
    std::string_view text = bytes.view();
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return SplitLines(text);
  } catch (const RunError& error) {
    throw UsageError{std::string("--list: ") + error.what()};
  }
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  std::vector<std::string> paths;
  bool optionsEnded = false;
  bool measures = false;
  MeasureSettings measureSettings;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (optionsEnded || !arg.starts_with("-") || arg == "-") {
      paths.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // --name VALUE or --name=VALUE
    std::optional<std::string> inlineValue;
    if (const auto eq = arg.find('='); eq != std::string_view::npos) {
      inlineValue = std::string(arg.substr(eq + 1));
      arg = arg.substr(0, eq);
    }
    const auto value = [&]() -> std::string {
      if (inlineValue) return *inlineValue;
      if (i + 1 >= argc) throw UsageError{std::string(arg) + " needs a value"};
      return argv[++i];
    };
    const auto noValue = [&] {
      if (inlineValue) throw UsageError{std::string(arg) + " takes no value"};
    };

    if (arg == "--help") {
      noValue();
      std::cout << kUsage << kMeasuresHelp;
      std::exit(kExitDone);
    } else if (arg == "--mode") {
      const std::string text = value();
      if (text.size() != 1 || text[0] < '0' || text[0] > '4') {
        throw UsageError{"--mode must be 0, 1, 2, 3 or 4, not \"" + text + "\""};
      }
      options.settings.modeIndex = text[0] - '0';
    } else if (arg == "--lag") {
      options.settings.lagText = value();
      options.settings.lagSize = ReadLagSize(options.settings.lagText);
      if (options.settings.lagSize < 1) throw UsageError{std::string(kLagRefusedMessage)};
    } else if (arg == "--ignore-case") {
      noValue();
      options.settings.caseSensitive = false;
    } else if (arg == "--ansi-codepage") {
      const std::string name = value();
      const auto codepage = AnsiCodepage::Find(name);
      if (!codepage) throw UsageError{"unknown code page \"" + name + "\""};
      options.settings.ansiCodepage = *codepage;
    } else if (arg == "--list") {
      for (std::string& line : ReadListFile(value())) options.fileList.push_back(std::move(line));
    } else if (arg == "--summary") {
      noValue();
      options.summary = true;
    } else if (arg == "--measures") {
      noValue();
      measures = true;
    } else if (arg == "--mtld-threshold") {
      const std::string text = value();
      double threshold = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), threshold);
      if (error != std::errc() || end != text.data() + text.size() ||
          !MtldThresholdIsExact(threshold)) {
        throw UsageError{
            "--mtld-threshold must be a decimal above 0 and below 1 with at most 9 "
            "decimals, not \"" +
            text + "\""};
      }
      measureSettings.mtldThreshold = threshold;
    } else if (arg == "--hdd-draws") {
      const std::string text = value();
      std::uint32_t draws = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), draws);
      if (error != std::errc() || end != text.data() + text.size() || draws < 1) {
        throw UsageError{"--hdd-draws must be a whole number of at least 1, not \"" + text + "\""};
      }
      measureSettings.hddDraws = draws;
    } else {
      throw UsageError{"unknown option \"" + std::string(arg) + "\" (see --help)"};
    }
  }
  for (std::string& path : paths) options.fileList.push_back(std::move(path));
  if (measures) {
    measureSettings.lagSize = options.settings.lagSize;
    options.measures = measureSettings;
  }
  return options;
}

class ConsoleMessages : public RunMessages {
 public:
  ConsoleMessages(bool summary, const Measures* measures) : summary_(summary), measures_(measures) {
    if (measures_) {
      std::cout << MeasuresHeader() << '\n';
    } else if (summary_) {
      std::cout << kSummaryHeader << '\n';
    }
  }
  void ShowMessage(const std::string& text) override { message = text; }
  void ShowError(const std::string& text) override { message = text; }
  void TextFinished(const std::string& path, const TextSummary& s) override {
    if (measures_) {
      std::cout << MeasuresLine(path, measures_->Values(s)) << '\n';
    } else if (summary_) {
      std::cout << SummaryLine(path, s) << '\n';
    }
  }
  std::string message;

 private:
  bool summary_;
  const Measures* measures_;  // with --measures: the values of the text just finished
};

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  Options options;
  try {
    options = ParseOptions(argc, argv);
  } catch (const UsageError& error) {
    std::cerr << "lexidrift-batch: " << error.message << '\n';
    return kExitUsage;
  }

  std::optional<Measures> measures;
  if (options.measures) {
    measures.emplace(*options.measures);
    options.settings.idSink = &*measures;
  }
  ConsoleMessages messages(options.summary, measures ? &*measures : nullptr);
  const RunOutcome outcome = ProcessingRun(options.fileList, options.settings, messages);
  switch (outcome) {
    case RunOutcome::Done:
      std::cout << messages.message << std::endl;
      return std::cout.good() ? kExitDone : kExitRunFailed;
    case RunOutcome::LagRefused:
      std::cerr << "lexidrift-batch: " << messages.message << std::endl;
      return kExitUsage;
    case RunOutcome::MissingFile:
    case RunOutcome::Failed:
    case RunOutcome::Cancelled:
      break;
  }
  std::cout.flush();
  std::cerr << messages.message << std::endl;
  return kExitRunFailed;
}
