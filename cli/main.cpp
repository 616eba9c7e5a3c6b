// lexidrift-batch: the processing run from the command line, for scripts, tests and benchmarks.

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BatchOptions.h"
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

// A message for standard error: a name's control characters shown visibly on a terminal.
std::string Shown(const std::string& message) {
  return StreamIsTerminal(2) ? VisibleOnTerminal(message) : message;
}

constexpr std::string_view kVersion = "lexidrift-batch " LEXIDRIFT_VERSION "\n";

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
  void CheckOpen() { error_ = StandardOutputError(); }

 private:
  void Fail() { error_ = errno != 0 ? errno : EIO; }
  std::atomic<int> error_ = 0;  // asked from the run's reading thread too
};

StandardOutput out;

// ProcessingRun with a ProgressLine on standard error when it is a terminal and `quiet` is
// false; otherwise the plain run.
RunOutcome RunWithProgress(std::vector<std::string>& fileList, const RunSettings& settings,
                           RunMessages& messages, bool quiet) {
  if (quiet || !ProgressLineShows()) return ProcessingRun(fileList, settings, messages);
  ProgressLine progress(messages, stderr, ProgressLine::Clock::now,
                        ProgressLineErasesWithEscapes() ? ProgressLine::Erasing::Escapes
                                                        : ProgressLine::Erasing::Spaces);
  return ProcessingRun(fileList, settings, progress);
}

// Prints the table of --summary or --measures, if asked for: a header line (TSV only), then a
// line per text as it ends.
class ConsoleMessages : public RunMessages {
 public:
  // `measures`: the measures chosen, when the run computes them.
  ConsoleMessages(bool summary, std::optional<MeasureSelection> measures, TableFormat format,
                  LogBase logBase)
      : table_(summary || measures), measures_(measures), format_(format), logBase_(logBase) {
    if (table_ && format_ == TableFormat::Tsv) {
      out.Write(
          TsvHeader(measures_ ? MeasuresColumns({}, *measures_, logBase_) : SummaryColumns({})));
      out.Write("\n");
    }
  }
  void ShowMessage(const std::string& text) override { message = text; }
  void ShowError(const std::string& text) override { message = text; }
  void TextFinished(const std::string& path, const TextSummary& s) override {
    if (!table_) return;
    const std::vector<Column> columns =
        measures_ ? MeasuresColumns(*s.measures, *measures_, logBase_) : SummaryColumns(s);
    std::string line =
        format_ == TableFormat::Tsv ? TsvLine(path, columns) : JsonLine(path, columns);
    // A name's control characters, kept as the formats say in files and pipes, are shown
    // visibly on a terminal: the table's own tabs stay.
    if (outIsTerminal_) line = VisibleOnTerminal(line, "\t");
    out.Write(line);
    out.Write("\n");
    out.Flush();  // a reader sees each file as it ends, and a failed write stops the run
  }
  /// Standard output holds the table alone when there is one.
  bool PrintsTable() const { return table_; }
  bool CancelRequested() override { return out.Failed(); }
  void ReportsReplacedInRun(const std::string& earlier, const std::string& later,
                            const std::string& report) override {
    std::cerr << "lexidrift-batch: warning: " << ReportsReplacedNotice(earlier, later, report)
              << std::endl;
  }
  // A script has no one to ask: it is warned, and the run goes on.
  bool GoOnWithLargeReports(const std::string& notice) override {
    std::cerr << "lexidrift-batch: warning: " << notice << std::endl;
    return true;
  }
  std::string message;

 private:
  bool table_;
  bool outIsTerminal_ = StreamIsTerminal(1);
  std::optional<MeasureSelection> measures_;
  TableFormat format_;
  LogBase logBase_;
};

int Main(int argc, char** argv) {
  // Standard streams in binary; over `ulimit -f` a write fails with "File too large" and the run
  // ends with that error.
  PrepareCommandLine();
  out.CheckOpen();
  BatchOptions options;
  try {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    options = ParseBatchOptions(arguments);
  } catch (const UsageError& error) {
    std::cerr << "lexidrift-batch: " << Shown(error.message) << '\n';
    return kExitUsage;
  }
  if (options.action != BatchOptions::Action::Run) {
    out.Write(options.action == BatchOptions::Action::Help ? HelpText() : std::string(kVersion));
    out.Flush();
    if (out.Failed()) {
      std::cerr << out.ErrorMessage() << '\n';
      return kExitRunFailed;
    }
    return kExitDone;
  }

  RemoveTemporariesOnSignals();
  ConsoleMessages messages(
      options.summary,
      options.settings.measures ? std::optional(options.settings.measures->selection)
                                : std::nullopt,
      options.format, options.settings.measures ? options.settings.measures->logBase : LogBase::E);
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
    // Every message of the command names it, as a usage error does.
    std::cerr << "lexidrift-batch: " << Shown(messages.message) << std::endl;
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
