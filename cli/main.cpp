// lexidrift-batch: the processing run from the command line, for scripts, tests and benchmarks.

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Help.h"
#include "ProgressLine.h"
#include "lexidrift/Console.h"
#include "lexidrift/ExitStatus.h"
#include "lexidrift/InputModes.h"
#include "lexidrift/JsonLinesOutput.h"
#include "lexidrift/LagSize.h"
#include "lexidrift/MeasureSettings.h"
#include "lexidrift/ProcessingRun.h"
#include "lexidrift/RunErrors.h"
#include "lexidrift/TableColumns.h"
#include "lexidrift/TemporariesOnSignals.h"
#include "lexidrift/TextRules.h"
#include "lexidrift/TsvOutput.h"
#include "lexidrift/UsableCores.h"

namespace {

using namespace lexidrift;

constexpr std::string_view kVersion = "lexidrift-batch " LEXIDRIFT_VERSION "\n";

struct Options {
  Options() { settings.jobs = UsableCores(); }  // unless --jobs says otherwise
  RunSettings settings;
  std::vector<std::string> fileList;
  bool listGiven = false;
  bool summary = false;
  TableFormat format = TableFormat::Tsv;
  bool quiet = false;
};

struct UsageError {
  std::string message;
};

/// Standard output through stdio, keeping the reason of its first failed write: "Done!" or a
/// summary that nobody can read makes the run fail.
class StandardOutput {
 public:
  void Write(std::string_view text) {
    if (Failed()) return;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) Fail();
  }
  void Flush() {
    if (!Failed() && std::fflush(stdout) != 0) Fail();
  }
  bool Failed() const { return error_ != 0; }
  /// "lexidrift-batch: cannot write to standard output: REASON"
  std::string ErrorMessage() const {
    return "lexidrift-batch: cannot write to standard output: " +
           std::generic_category().message(error_);
  }
  /// Counts a closed descriptor 1 as a failure at once: nothing printed could be seen, and a
  /// report opened later would take its number. The run then stops before its first file.
  void CheckOpen() {
    error_ = StandardOutputError();
  }

 private:
  void Fail() { error_ = errno != 0 ? errno : EIO; }
  std::atomic<int> error_ = 0;  // asked from the run's reading thread too
};

StandardOutput out;

// The lines of a list, split at CR LF, LF or CR as its bytes come; a final empty line after the
// last break does not count.
class ListLines {
 public:
  void Add(std::string_view bytes) {
    if (afterCr_ && bytes.starts_with('\n')) bytes.remove_prefix(1);
    afterCr_ = false;
    for (;;) {
      const std::size_t end = bytes.find_first_of("\r\n");
      if (end == std::string_view::npos) break;
      line_ += bytes.substr(0, end);
      lines.push_back(std::move(line_));
      line_.clear();
      const std::size_t next = bytes.substr(end, 2) == "\r\n" ? end + 2 : end + 1;
      afterCr_ = bytes[end] == '\r' && next == bytes.size();
      bytes.remove_prefix(next);
    }
    line_ += bytes;
  }
  void Finish() {
    if (!line_.empty()) lines.push_back(std::move(line_));
    if (!lines.empty() && lines.front().starts_with(kUtf8Mark)) {
      lines.front().erase(0, kUtf8Mark.size());
    }
  }
  std::vector<std::string> lines;

 private:
  std::string line_;
  bool afterCr_ = false;
};

// Reads the list in pieces, so standard input ("-"), a pipe or a device serves as well as a file;
// a folder is refused, and a list too large for memory ends in a usage error naming it.
std::vector<std::string> ReadListFile(const std::string& path) {
  const auto fail = [&](const char* action, std::string_view reason) {
    return UsageError{"--list: Cannot " + std::string(action) + " file \"" + path + "\". " +
                      std::string(reason)};
  };
  const auto failErrno = [&](const char* action, int errnoValue) {
    return fail(action, std::generic_category().message(errnoValue));
  };
  try {
    ListLines splitter;
    std::string action;
    if (const int error = ReadInPieces(
            path, [&](std::string_view bytes) { splitter.Add(bytes); }, action)) {
      throw failErrno(action.c_str(), error);
    }
    splitter.Finish();
    return std::move(splitter.lines);
  } catch (const std::bad_alloc&) {
    throw fail("read", "Out of memory");  // what was read is freed by now
  }
}

// The mode a --mode value names: its number, written as the help writes it.
std::optional<int> ModeFromText(std::string_view text) {
  for (std::size_t i = 0; i < kInputModes.size(); ++i) {
    if (text == std::to_string(i)) return static_cast<int>(i);
  }
  return std::nullopt;
}

// The shard a --shard value names: K/N with 1 <= K <= N.
Shard ShardFromText(const std::string& text) {
  const UsageError refused{"--shard must be K/N with 1 <= K <= N, not \"" + text + "\""};
  std::size_t k = 0;
  std::size_t n = 0;
  const char* const end = text.data() + text.size();
  const auto [slash, kError] = std::from_chars(text.data(), end, k);
  if (kError != std::errc() || slash == end || *slash != '/') throw refused;
  const auto [last, nError] = std::from_chars(slash + 1, end, n);
  if (nError != std::errc() || last != end || k < 1 || k > n) throw refused;
  return {k - 1, n};
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  std::vector<std::string> paths;
  bool optionsEnded = false;
  bool measures = false;
  bool formatGiven = false;
  MeasureSettings measureSettings;
  MeasureSelection selection;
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

    if (arg == "--help" || arg == "--version") {
      noValue();
      out.Write(arg == "--help" ? HelpText() : std::string(kVersion));
      out.Flush();
      if (out.Failed()) {
        std::cerr << out.ErrorMessage() << '\n';
        std::exit(kExitRunFailed);
      }
      std::exit(kExitDone);
    } else if (arg == "--mode") {
      const std::string text = value();
      const auto mode = ModeFromText(text);
      if (!mode) throw UsageError{ModeRefusedMessage(text)};
      options.settings.modeIndex = *mode;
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
      if (!codepage) throw UsageError{UnknownCodepageMessage(name)};
      options.settings.ansiCodepage = *codepage;
    } else if (arg == "--list") {
      for (std::string& line : ReadListFile(value())) options.fileList.push_back(std::move(line));
      options.listGiven = true;
    } else if (arg == "--jobs") {
      const std::string text = value();
      unsigned jobs = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
      if (error != std::errc() || end != text.data() + text.size() || jobs < 1) {
        throw UsageError{"--jobs must be a whole number of at least 1, not \"" + text + "\""};
      }
      options.settings.jobs = jobs;
    } else if (arg == "--reports") {
      options.settings.reportsFolder = value();
      if (options.settings.reportsFolder.empty()) throw UsageError{"--reports needs a folder"};
    } else if (arg == "--jsonl-text") {
      if (!options.settings.jsonLines) options.settings.jsonLines.emplace();
      options.settings.jsonLines->text = value();
      if (options.settings.jsonLines->text.empty()) throw UsageError{"--jsonl-text needs a key"};
    } else if (arg == "--jsonl-id") {
      if (!options.settings.jsonLines) options.settings.jsonLines.emplace();
      options.settings.jsonLines->id = value();
    } else if (arg == "--shard") {
      options.settings.shard = ShardFromText(value());
    } else if (arg == "--no-reports") {
      noValue();
      options.settings.writeReports = false;
    } else if (arg == "--quiet") {
      noValue();
      options.quiet = true;
    } else if (arg == "--summary") {
      noValue();
      options.summary = true;
    } else if (arg == "--format") {
      const std::string text = value();
      formatGiven = true;
      if (text == "tsv") {
        options.format = TableFormat::Tsv;
      } else if (text == "jsonl") {
        options.format = TableFormat::JsonLines;
      } else {
        throw UsageError{"--format must be tsv or jsonl, not \"" + text + "\""};
      }
    } else if (arg == "--measures") {
      // --measures: all of them; --measures=NAMES: those named.
      if (inlineValue) {
        std::vector<std::string> unknown;
        const MeasureSelection named = MeasureSelection::FromNames(*inlineValue, unknown);
        if (!unknown.empty()) throw UsageError{UnknownMeasuresMessage(unknown)};
        selection.Add(named);
      } else {
        selection = MeasureSelection::All();
      }
      measures = true;
    } else if (arg == "--mtld-threshold") {
      const std::string text = value();
      double threshold = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), threshold);
      if (error != std::errc() || end != text.data() + text.size() ||
          !MtldThresholdIsExact(threshold)) {
        throw UsageError{MtldThresholdRefusedMessage(text)};
      }
      measureSettings.mtldThreshold = threshold;
    } else if (arg == "--hdd-draws") {
      const std::string text = value();
      std::uint32_t draws = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), draws);
      if (error != std::errc() || end != text.data() + text.size() || draws < 1) {
        throw UsageError{HddDrawsRefusedMessage(text)};
      }
      measureSettings.hddDraws = draws;
    } else {
      throw UsageError{"unknown option \"" + std::string(arg) + "\" (see --help)"};
    }
  }
  if (paths.empty() && !options.listGiven) throw UsageError{"no input files; see --help"};
  if (!options.settings.writeReports && !options.settings.reportsFolder.empty()) {
    throw UsageError{"--reports and --no-reports exclude each other"};
  }
  if (options.settings.jsonLines) {
    if (options.settings.jsonLines->text.empty()) throw UsageError{"--jsonl-id needs --jsonl-text"};
    if (options.settings.writeReports && options.settings.reportsFolder.empty()) {
      throw UsageError{"texts in JSON Lines need --reports DIR or --no-reports"};
    }
  }
  if (formatGiven && !options.summary && !measures) {
    throw UsageError{"--format applies to --summary or --measures"};
  }
  for (std::string& path : paths) options.fileList.push_back(std::move(path));
  if (measures) {
    measureSettings.lagSize = options.settings.lagSize;
    measureSettings.selection = selection;
    options.settings.measures = measureSettings;
  }
  return options;
}

// Prints the table of --summary or --measures, if asked for: a header line (TSV only), then a
// line per text as it ends.
class ConsoleMessages : public RunMessages {
 public:
  // `measures`: the measures chosen, when the run computes them.
  ConsoleMessages(bool summary, std::optional<MeasureSelection> measures, TableFormat format)
      : table_(summary || measures), measures_(measures), format_(format) {
    if (table_ && format_ == TableFormat::Tsv) {
      out.Write(TsvHeader(measures_ ? MeasuresColumns({}, *measures_) : SummaryColumns({})));
      out.Write("\n");
    }
  }
  void ShowMessage(const std::string& text) override { message = text; }
  void ShowError(const std::string& text) override { message = text; }
  void TextFinished(const std::string& path, const TextSummary& s) override {
    if (!table_) return;
    const std::vector<Column> columns =
        measures_ ? MeasuresColumns(*s.measures, *measures_) : SummaryColumns(s);
    out.Write(format_ == TableFormat::Tsv ? TsvLine(path, columns) : JsonLine(path, columns));
    out.Write("\n");
    out.Flush();  // a reader sees each file as it ends, and a failed write stops the run
  }
  /// Standard output holds the table alone when there is one.
  bool PrintsTable() const { return table_; }
  bool CancelRequested() override { return out.Failed(); }
  // A script has no one to ask: it is warned, and the run goes on.
  bool GoOnWithLargeReports(const std::string& notice) override {
    std::cerr << "lexidrift-batch: warning: " << notice << std::endl;
    return true;
  }
  std::string message;

 private:
  bool table_;
  std::optional<MeasureSelection> measures_;
  TableFormat format_;
};

int Main(int argc, char** argv) {
  // Standard streams in binary; over `ulimit -f` a write fails with "File too large" and the run
  // ends with that error.
  PrepareCommandLine();
  out.CheckOpen();
  Options options;
  try {
    options = ParseOptions(argc, argv);
  } catch (const UsageError& error) {
    std::cerr << "lexidrift-batch: " << error.message << '\n';
    return kExitUsage;
  }

  RemoveTemporariesOnSignals();
  ConsoleMessages messages(options.summary,
                           options.settings.measures
                               ? std::optional(options.settings.measures->selection)
                               : std::nullopt,
                           options.format);
  const RunOutcome outcome =
      RunWithProgress(options.fileList, options.settings, messages, options.quiet);
  out.Flush();
  if (outcome == RunOutcome::Done) {
    if (messages.PrintsTable()) {
      if (!out.Failed()) std::cerr << messages.message << std::endl;
    } else {
      out.Write(messages.message);
      out.Write("\n");
      out.Flush();
    }
  }
  // Only a failed write to standard output asks to cancel: that failure is the one told.
  if (outcome != RunOutcome::Done && outcome != RunOutcome::Cancelled) {
    std::cerr << (outcome == RunOutcome::LagRefused ? "lexidrift-batch: " : "") << messages.message
              << std::endl;
    return ExitStatusOf(outcome);
  }
  if (out.Failed()) {
    std::cerr << out.ErrorMessage() << std::endl;
    return kExitRunFailed;
  }
  return ExitStatusOf(outcome);
}

}  // namespace

#if defined(_WIN32)
// Windows hands over the arguments as UTF-16: as UTF-8 they are what every other system gives.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments = ArgumentsAsUtf8(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return Main(argc, pointers.data());
}
#else
int main(int argc, char** argv) { return Main(argc, argv); }
#endif
